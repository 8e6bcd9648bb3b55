#pragma once
// Building blocks for composing scenes: item construction, free-spot placement, palettes.
#include <vector>

#include "level_rules.h"
#include "rng.h"
#include "scene.h"

namespace levelgen {

class Composer {
 public:
  Composer(Style style, int index, uint64_t seed);

  Scene scene;
  Rng rng;
  double t;  // difficulty, 0..1
  static constexpr double W = LevelRules::kWidth;
  static constexpr double H = LevelRules::kHeight;

  // A backdrop or other fixed piece.
  int Fixed(Kind k, double x, double y, double w, double h, Rgb c0, Rgb c1 = {}, Rgb c2 = {},
            int variant = 0);
  // An object that may carry a difference. Placed as given.
  int Object(Kind k, double x, double y, double w, double h, Rgb c0, Rgb c1 = {}, Rgb c2 = {},
             int variant = 0, Anchor anchor = Anchor::Bottom);
  // Looks for a place for a w x h object inside region (its box must fit in region), away from
  // other placed objects by gap. Returns the item index or -1. `spare` objects are hidden in the
  // Original, ready to be added in the Copy.
  int Scatter(Kind k, const Box& region, double w, double h, Rgb c0, Rgb c1 = {}, Rgb c2 = {},
              int variant = 0, bool spare = false, Anchor anchor = Anchor::Bottom, double gap = 14,
              int tries = 40);
  // Marks a box as taken without adding an object (space a big fixed piece needs kept clear).
  void Reserve(const Box& b) { taken_.push_back(b); }
  bool IsFree(const Box& b, double gap) const;
  // Objects placed from now on may stand in front of those placed so far (street furniture in
  // front of shop fronts); they only keep clear of each other.
  void BeginLayer() { layerStart_ = taken_.size(); }

  // Attaches item child to parent (it then follows moves, mirrors and removal).
  void Attach(int child, int parent) { scene.items[child].parent = parent; }

  // Size factor for depth: 1 at the bottom of the picture, `far` at the horizon.
  static double Depth(double y, double horizon, double far = 0.55) {
    const double k = std::clamp((y - horizon) / (H - horizon), 0.0, 1.0);
    return far + (1 - far) * k;
  }
  // How much closer the viewpoint is than usual; the whole scene is scaled by it once composed.
  double zoom = 1.0;
  // Object size falls gently with difficulty (later levels: smaller things); on a closer view the
  // small things are composed smaller so that they end up the size the difficulty asks for.
  double Small() const { return (1.0 - 0.3 * t) / zoom; }

  Rgb Jitter(Rgb c, double hue = 8, double light = 0.04);

  // Sorts the items from index `from` on by where they stand (bottom edge), so nearer things
  // cover farther ones; attached items stay right after their parents.
  void SortByDepth(int from);

 private:
  std::vector<Box> taken_;
  size_t layerStart_ = 0;
};

}  // namespace levelgen
