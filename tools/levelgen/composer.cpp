#include "composer.h"

#include <algorithm>
#include <cmath>

namespace levelgen {

Composer::Composer(Style style, int index, uint64_t seed)
    : rng(seed), t(LevelRules::Difficulty(index)) {
  scene.style = style;
  scene.width = LevelRules::kWidth;
  scene.height = LevelRules::kHeight;
}

int Composer::Fixed(Kind k, double x, double y, double w, double h, Rgb c0, Rgb c1, Rgb c2,
                    int variant) {
  Item it;
  it.kind = k;
  it.x = x, it.y = y, it.w = w, it.h = h;
  it.c[0] = c0, it.c[1] = c1, it.c[2] = c2;
  it.variant = variant;
  it.detail = rng.Seed32();
  // Backdrops are the surfaces things stand or hang on.
  const Box b = it.Rect();
  switch (k) {
    case Kind::Sky: scene.AddFooting(kSky, b); break;
    case Kind::Ground: case Kind::Road: case Kind::Stairs: scene.AddFooting(kGround, b); break;
    case Kind::Wall: scene.AddFooting(kWall, b); break;
    case Kind::Floor: case Kind::Tiles: scene.AddFooting(kFloor, b); break;
    case Kind::Sea: scene.AddFooting(kWater, b); break;
    default: break;
  }
  return scene.Add(it);
}

int Composer::Object(Kind k, double x, double y, double w, double h, Rgb c0, Rgb c1, Rgb c2,
                     int variant, Anchor anchor) {
  const int i = Fixed(k, x, y, w, h, c0, c1, c2, variant);
  scene.items[i].candidate = true;
  scene.items[i].anchor = anchor;
  if (k == Kind::Character || k == Kind::Person) scene.items[i].outfit = OutfitFor(scene.look, scene.Indoor());
  taken_.push_back(scene.items[i].Rect());
  return i;
}

bool Composer::IsFree(const Box& b, double gap) const {
  for (size_t i = layerStart_; i < taken_.size(); ++i)
    if (b.Near(taken_[i], gap)) return false;
  return true;
}

int Composer::Scatter(Kind k, const Box& region, double w, double h, Rgb c0, Rgb c1, Rgb c2,
                      int variant, bool spare, Anchor anchor, double gap, int tries) {
  // A region exactly as tall as the object stands it on a line (a shelf, a table top).
  if (region.W() < w - 1e-6 || region.H() < h - 1e-6) return -1;
  // Nothing out of season or weather, and nothing where it could not stand or hang.
  if (!SuitsLook(k, OutfitFor(scene.look, scene.Indoor()), scene.look, scene.Indoor())) return -1;
  for (int i = 0; i < tries; ++i) {
    const double x = rng.Uniform(region.x0, std::max(region.x0, region.x1 - w));
    const double y = std::max(region.y0, region.y1 - h) == region.y0 ? region.y1 - h : rng.Uniform(region.y0, region.y1 - h);
    const Box b = Box::Of(x, y, w, h);
    if (!IsFree(b, gap)) continue;
    Item probe;
    probe.kind = k, probe.x = x, probe.y = y, probe.w = w, probe.h = h;
    if (!scene.FootingOf(probe)) continue;
    const int idx = Object(k, x, y, w, h, c0, c1, c2, variant, anchor);
    scene.items[idx].mirrored = rng.Chance(0.5);
    if (spare) {
      scene.items[idx].spare = true;
      scene.items[idx].visible = false;
    }
    return idx;
  }
  return -1;
}

Rgb Composer::Jitter(Rgb c, double hue, double light) {
  double h, s, l;
  c.ToHsl(h, s, l);
  return Rgb::Hsl(h + rng.Uniform(-hue, hue), s, l + rng.Uniform(-light, light));
}

void Composer::SortByDepth(int from) {
  auto& items = scene.items;
  const int n = int(items.size());
  auto root = [&](int i) {
    while (items[i].parent >= 0) i = items[i].parent;
    return i;
  };
  auto depth = [&](int i) {
    int d = 0;
    while (items[i].parent >= 0) i = items[i].parent, ++d;
    return d;
  };
  std::vector<int> order;
  for (int i = from; i < n; ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int ra = root(a), rb = root(b);
    const double ka = ra < from ? -1e9 : items[ra].y + items[ra].h;
    const double kb = rb < from ? -1e9 : items[rb].y + items[rb].h;
    if (ka != kb) return ka < kb;
    if (ra != rb) return ra < rb;
    return depth(a) < depth(b);
  });
  std::vector<int> where(n);
  for (int i = 0; i < n; ++i) where[i] = i;
  for (int k = 0; k < int(order.size()); ++k) where[order[k]] = from + k;
  std::vector<Item> sorted(items.begin(), items.begin() + from);
  for (int i : order) sorted.push_back(items[i]);
  for (Item& it : sorted)
    if (it.parent >= 0) it.parent = where[it.parent];
  items = std::move(sorted);
}

}  // namespace levelgen
