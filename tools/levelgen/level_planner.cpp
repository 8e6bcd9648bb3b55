#include "level_planner.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "level_rules.h"
#include "rng.h"
#include "scene_kinds.h"
#include "scene_renderer.h"

namespace levelgen {

const char* DiffKindName(DiffKind k) {
  switch (k) {
    case DiffKind::Removed: return "removed";
    case DiffKind::Added: return "added";
    case DiffKind::Recoloured: return "recoloured";
    case DiffKind::Resized: return "resized";
    case DiffKind::Moved: return "moved";
    case DiffKind::Mirrored: return "mirrored";
  }
  return "?";
}

namespace {

constexpr int kKinds = 6;
constexpr double kGap = 10;  // between two areas, so neighbouring spots never touch

struct Change {
  DiffKind kind = DiffKind::Removed;
  int item = -1;
  double factor = 1;
  double dx = 0, dy = 0;
  Rgb colour;
};

void Apply(Scene& s, const Change& ch) {
  Item& it = s.items[ch.item];
  std::vector<int> group = s.Descendants(ch.item);
  group.push_back(ch.item);
  switch (ch.kind) {
    case DiffKind::Removed:
      for (int g : group) s.items[g].visible = false;
      break;
    case DiffKind::Added:
      for (int g : group) s.items[g].visible = true;
      break;
    case DiffKind::Recoloured:
      it.c[0] = ch.colour;
      break;
    case DiffKind::Resized: {
      const double ax = it.x + it.w / 2;
      const double ay = it.anchor == Anchor::Bottom ? it.y + it.h : it.y + it.h / 2;
      for (int g : group) {
        Item& m = s.items[g];
        m.x = ax + (m.x - ax) * ch.factor;
        m.y = ay + (m.y - ay) * ch.factor;
        m.w *= ch.factor;
        m.h *= ch.factor;
      }
      break;
    }
    case DiffKind::Moved:
      for (int g : group) {
        s.items[g].x += ch.dx;
        s.items[g].y += ch.dy;
      }
      break;
    case DiffKind::Mirrored: {
      const double axis = it.x + it.w / 2;
      for (int g : group) {
        Item& m = s.items[g];
        m.x = 2 * axis - (m.x + m.w);
        m.mirrored = !m.mirrored;
      }
      break;
    }
  }
}

Rgb NewColour(Rgb old, double t, Rng& rng) {
  double h, s, l;
  old.ToHsl(h, s, l);
  if (s < 0.18 || l > 0.9 || l < 0.12)
    return Rgb::Hsl(rng.Uniform(0, 360), rng.Uniform(0.55, 0.75), std::clamp(l, 0.4, 0.62));
  const double shift = rng.Sign() * rng.Uniform(120 - 60 * t, 180 - 70 * t);
  return Rgb::Hsl(h + shift, std::max(s, 0.45), std::clamp(l, 0.3, 0.72));
}

// Moves a box that grew past the picture's edge back inside, when it fits.
bool FitInside(Box& b, const Box& core, int width, int height) {
  const double m = 1;
  if (b.x0 < m) {
    const double d = m - b.x0;
    b.x0 += d, b.x1 += d;
  }
  if (b.y0 < m) {
    const double d = m - b.y0;
    b.y0 += d, b.y1 += d;
  }
  if (b.x1 > width - m) {
    const double d = b.x1 - (width - m);
    b.x0 -= d, b.x1 -= d;
  }
  if (b.y1 > height - m) {
    const double d = b.y1 - (height - m);
    b.y0 -= d, b.y1 -= d;
  }
  return b.Inside(width, height, m - 0.001) && b.x0 <= core.x0 && b.y0 <= core.y0 &&
         b.x1 >= core.x1 && b.y1 >= core.y1;
}

}  // namespace

uint64_t LevelPlanner::LevelSeed(Style style, int index, uint64_t seed) {
  return Rng::Mix(seed, style == Style::Anime ? 0xA17Eull : 0x11F3ull, uint64_t(index));
}

LevelPlan LevelPlanner::Plan(Style style, int index, uint64_t seed) {
  if (index < 0) throw std::invalid_argument("level index must not be negative");
  const SceneKind& kind = SceneOrder::ForLevel(style, seed, index);
  // A scene that offers too few good differences (rare) is composed again from a derived seed.
  for (uint64_t retry = 0;; ++retry) {
    try {
      // The last tries keep the usual viewpoint: a closer view may leave too little in the picture.
      return PlanScene(style, index, retry == 0 ? LevelSeed(style, index, seed) : Rng::Mix(LevelSeed(style, index, seed), retry), kind,
                       retry < 3);
    } catch (const std::runtime_error&) {
      if (retry == 7) throw;
    }
  }
}

LevelPlan LevelPlanner::PlanScene(Style style, int index, uint64_t levelSeed, const SceneKind& kind, bool closerViews) {
  LevelPlan plan;
  plan.style = style;
  plan.index = index;
  plan.width = LevelRules::kWidth;
  plan.height = LevelRules::kHeight;
  plan.timeLimit = LevelRules::TimeLimit(index);
  plan.original = ComposeScene(kind, style, index, levelSeed, closerViews);
  plan.copy = plan.original;
  const Scene& orig = plan.original;

  Rng rng(Rng::Mix(levelSeed, 0xD1FFull));
  const double t = LevelRules::Difficulty(index);
  const int wanted = LevelRules::DifferenceCount(index);
  const double baseWeight[kKinds] = {3.0 - 1.5 * t, 2.4 - 0.9 * t, 2.6, 1.0 + 1.2 * t,
                                     1.0 + 1.0 * t, 0.9 + 1.3 * t};
  int used[kKinds] = {};
  std::vector<bool> taken(orig.items.size(), false);

  for (int attempt = 0; attempt < 1500 && int(plan.differences.size()) < wanted; ++attempt) {
    std::vector<double> kw(kKinds);
    for (int k = 0; k < kKinds; ++k) kw[k] = baseWeight[k] / (1.0 + 1.5 * used[k]);
    const DiffKind kind = DiffKind(rng.Weighted(kw));

    // Items this kind of change can work on, weighted by size: big ones early, small ones late.
    std::vector<int> pool;
    std::vector<double> pw;
    for (int i = 0; i < int(orig.items.size()); ++i) {
      const Item& it = orig.items[i];
      if (!it.candidate || taken[i]) continue;
      if (kind == DiffKind::Added ? !it.spare : it.spare) continue;
      if (kind == DiffKind::Mirrored && !Info(it.kind).asymmetric) continue;
      if (kind == DiffKind::Recoloured && !Info(it.kind).recolourable) continue;
      // Whole characters, stalls or sheds vanishing or jumping is too easy to spot (and boxes
      // that big leave no room); they change colour or face the other way instead.
      const bool big = it.w * it.h > 45000 || std::max(it.w, it.h) > 300;
      if (big && kind != DiffKind::Recoloured && kind != DiffKind::Mirrored) continue;
      pool.push_back(i);
      pw.push_back(std::pow(std::max(1.0, it.w * it.h) / 10000.0, 0.35 - 0.95 * t));
    }
    if (pool.empty()) continue;
    const int item = pool[size_t(rng.Weighted(pw))];
    const Item& it = orig.items[item];

    Change ch;
    ch.kind = kind;
    ch.item = item;
    const double strength = 1.0 - 0.45 * t;  // later levels: gentler changes
    switch (kind) {
      case DiffKind::Recoloured:
        ch.colour = NewColour(it.c[0], t, rng);
        break;
      case DiffKind::Resized:
        ch.factor = rng.Chance(0.6) ? 1.0 + 0.5 * strength * rng.Uniform(0.85, 1.15)
                                    : 1.0 / (1.0 + 0.55 * strength * rng.Uniform(0.85, 1.15));
        break;
      case DiffKind::Moved: {
        const double d = std::max(16.0, std::max(it.w, it.h) * 0.55 * strength * rng.Uniform(0.8, 1.2));
        const bool vertical = it.anchor == Anchor::Centre && rng.Chance(0.4);
        (vertical ? ch.dy : ch.dx) = rng.Sign() * d;
        break;
      }
      default:
        break;
    }
    Scene trial = plan.copy;
    Apply(trial, ch);
    // What is added, moved or resized still stands or hangs where it can, whole in the picture.
    if (kind == DiffKind::Added || kind == DiffKind::Moved || kind == DiffKind::Resized || kind == DiffKind::Mirrored) {
      bool fits = true;
      std::vector<int> group = trial.Descendants(item);
      group.push_back(item);
      for (int g : group) fits = fits && trial.Placement(g).empty() && trial.Framing(g).empty();
      if (!fits) continue;
    }

    const Box core = orig.Bounds(item).Union(trial.Bounds(item));
    if (core.Empty()) continue;
    Box box = core.AtLeast(LevelRules::kMinBoxSide).Snapped();
    if (!FitInside(box, core, plan.width, plan.height)) continue;
    bool clash = false;
    for (const Difference& d : plan.differences)
      if (box.Near(d.area.ToBox(), kGap)) clash = true;
    if (clash) continue;

    Area area;
    area.shape = Info(it.kind).hull == Hull::Ellipse && kind != DiffKind::Moved ? Shape::Ellipse
                                                                                 : Shape::Rectangle;
    area.x = int(box.x0);
    area.y = int(box.y0);
    area.w = int(box.W());
    area.h = int(box.H());
    const ImageData a = SceneRenderer::RenderRegion(plan.copy, area.x, area.y, area.w, area.h);
    const ImageData b = SceneRenderer::RenderRegion(trial, area.x, area.y, area.w, area.h);
    // A little above the threshold: the whole-picture drawing may round a level apart.
    if (MeanDifference(a, b, area, area.x, area.y) <= LevelRules::kMinMeanDifference + 0.5) continue;

    Difference d;
    d.index = int(plan.differences.size());
    d.kind = kind;
    d.item = item;
    d.area = area;
    plan.differences.push_back(d);
    plan.copy = std::move(trial);
    taken[item] = true;
    for (int g : orig.Descendants(item)) taken[g] = true;
    if (orig.items[item].parent >= 0) taken[orig.items[item].parent] = true;
    ++used[int(kind)];
  }
  if (int(plan.differences.size()) < wanted)
    throw std::runtime_error(std::string(StyleName(style)) + " level " + std::to_string(index) + " (" + kind.name +
                             "): found only " + std::to_string(plan.differences.size()) +
                             " differences");
  return plan;
}

}  // namespace levelgen
