#include "scene_kinds.h"

#include <algorithm>

#include "level_rules.h"
#include "rng.h"
#include "scene_kit.h"

namespace levelgen {

namespace {
std::vector<SceneKind> With(std::vector<SceneKind> a, const std::vector<SceneKind>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
}  // namespace

const std::vector<SceneKind>& SceneKinds(Style style) {
  // Built once, before any thread asks (function statics are initialised thread-safely).
  static const std::vector<SceneKind> anime = With(AnimeSceneKinds(), MoreSceneKinds(Style::Anime));
  static const std::vector<SceneKind> lifestyle = With(LifestyleSceneKinds(), MoreSceneKinds(Style::Lifestyle));
  return style == Style::Anime ? anime : lifestyle;
}

std::vector<int> SceneOrder::Make(Style style, uint64_t seed, int count) {
  const std::vector<SceneKind>& kinds = SceneKinds(style);
  const int n = int(kinds.size());
  Rng rng(Rng::Mix(seed, style == Style::Anime ? 0x5CE1ull : 0x5CE2ull));
  std::vector<int> uses(size_t(n), 0), last(size_t(n), -1000000);
  std::vector<double> shuffle(static_cast<size_t>(n));
  std::vector<int> order;
  order.reserve(size_t(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    // Fewest uses first; the first round goes by appeal, later rounds by chance. A kind seen
    // within the last kMinGap levels waits, unless there are too few kinds to keep the gap.
    for (double& s : shuffle) s = rng.Unit();
    int best = -1;
    for (int pass = 0; pass < 2 && best < 0; ++pass)
      for (int k = 0; k < n; ++k) {
        if (pass == 0 && i - last[size_t(k)] < kMinGap) continue;
        if (best < 0) { best = k; continue; }
        const auto key = [&](int q) {
          const double tie = uses[size_t(q)] == 0 ? -kinds[size_t(q)].appeal - 0.5 * shuffle[size_t(q)] : shuffle[size_t(q)];
          return std::pair<int, double>(pass == 0 ? uses[size_t(q)] : last[size_t(q)], tie);
        };
        if (key(k) < key(best)) best = k;
      }
    ++uses[size_t(best)];
    last[size_t(best)] = i;
    order.push_back(best);
  }
  return order;
}

const SceneKind& SceneOrder::ForLevel(Style style, uint64_t seed, int index) {
  const std::vector<int> order = Make(style, seed, index + 1);
  return SceneKinds(style)[size_t(order.back())];
}

Scene ComposeScene(const SceneKind& kind, Style style, int index, uint64_t levelSeed, bool closerViews) {
  // Many levels look from closer by, centred somewhere in the picture (a Lifestyle level at one
  // of the things its place holds); the first ones show their whole place.
  Rng view(Rng::Mix(levelSeed, 0x200Eull));
  const bool anime = style == Style::Anime;
  const bool closer = closerViews && index >= kWholeViewLevels && view.Chance(anime ? 0.7 : 1.0);
  const double zoom = anime ? view.Uniform(1.1, 1.6) : view.Uniform(1.15, 1.65);
  double fx = view.Uniform(0.2, 0.8) * LevelRules::kWidth, fy = view.Uniform(0.3, 0.8) * LevelRules::kHeight;
  Composer c(style, index, levelSeed);
  c.zoom = closer ? zoom : 1.0;
  c.scene.theme = kind.name;
  kind.compose(c);
  c.scene.theme = kind.name;
  if (closer && !anime) {
    std::vector<int> things;
    for (int i = 0; i < int(c.scene.items.size()); ++i)
      if (c.scene.items[size_t(i)].candidate && !c.scene.items[size_t(i)].spare) things.push_back(i);
    if (!things.empty()) {
      const Item& it = c.scene.items[size_t(things[size_t(view.Int(0, int(things.size()) - 1))])];
      fx = std::clamp(it.x + it.w / 2, 0.0, double(LevelRules::kWidth));
      fy = std::clamp(it.y + it.h / 2, 0.0, double(LevelRules::kHeight));
    }
  }
  if (closer) {
    for (Item& it : c.scene.items) {
      it.x = fx + (it.x - fx) * c.zoom, it.y = fy + (it.y - fy) * c.zoom;
      it.w *= c.zoom, it.h *= c.zoom;
    }
    for (Footing& f : c.scene.footings)
      f.box = {fx + (f.box.x0 - fx) * c.zoom, fy + (f.box.y0 - fy) * c.zoom, fx + (f.box.x1 - fx) * c.zoom, fy + (f.box.y1 - fy) * c.zoom};
  }
  // Whatever a kind placed as given and that clashes with the weather or has nothing to stand or
  // hang on is left out (a parasol in the rain, a boat where its pond was cut short).
  for (int i = 0; i < int(c.scene.items.size()); ++i) {
    const Item& it = c.scene.items[size_t(i)];
    if (it.parent < 0 && (it.candidate || it.kind == Kind::Character || it.kind == Kind::Person) &&
        (!c.scene.Dress(i).empty() || !c.scene.Placement(i).empty()))
      c.scene.Drop(i);
  }
  // The closer view may cut people at the edges. A little cut looks like a slip: at the bottom
  // they come forward until the frame crops them at the waist, at a side they step back in.
  // Whoever is still cut badly (a head, or only a sliver left) is left out.
  Scene& s = c.scene;
  for (int i = 0; i < int(s.items.size()); ++i) {
    const Item& it = s.items[size_t(i)];
    if ((it.kind != Kind::Character && it.kind != Kind::Person) || it.parent >= 0 || s.Framing(i).empty()) continue;
    const double bottom = it.y + it.h - s.height, left = -it.x, right = it.x + it.w - s.width;
    double dx = 0, dy = 0;
    if (bottom > 0 && bottom < it.h / 3) dy = it.h / 3 - bottom + 1;
    if (left > 0 && left < it.w / 3) dx = left + 2;
    if (right > 0 && right < it.w / 3) dx = -(right + 2);
    std::vector<int> group = s.Descendants(i);
    group.push_back(i);
    for (int g : group) s.items[size_t(g)].x += dx, s.items[size_t(g)].y += dy;
    if (!s.Framing(i).empty() || !s.Placement(i).empty()) s.Drop(i);
  }
  if (c.rng.Chance(0.5)) MirrorScene(c.scene);
  return c.scene;
}

}  // namespace levelgen
