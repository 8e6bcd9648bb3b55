#pragma once
// A level's scene: an ordered list of drawable items. The Original draws the scene; the Copy draws
// the same scene with a few items changed. Every item draws only inside its own box (plus the
// style's margin for outlines and shadows), which is what lets a difference be boxed exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "colour.h"
#include "geometry.h"
#include "kind.h"

namespace levelgen {

enum class Style { Anime, Lifestyle };

const char* StyleName(Style s);

enum class Anchor { Bottom, Centre };

struct Item {
  Kind kind = Kind::Rock;
  double x = 0, y = 0, w = 0, h = 0;  // drawing box in picture pixels
  Rgb c[3];                           // c[0] is the colour a recolouring changes
  int variant = 0;
  uint32_t detail = 0;  // seed for the item's own small variations
  bool mirrored = false;
  bool visible = true;
  bool candidate = false;  // in plain view and of a fitting size: may carry a difference
  bool spare = false;      // hidden in the Original; a difference may add it to the Copy
  Anchor anchor = Anchor::Bottom;  // what stays put when the item is resized
  int parent = -1;                 // attached items follow their parent's changes

  Box Rect() const { return Box::Of(x, y, w, h); }
};

// A side wall's outline, kept in its item's variant: where its far edge (the right side of its
// box, drawn unmirrored) meets the ceiling and the floor, as shares of the box's height, and
// whether a window lets the daylight in through it.
struct SideWallShape {
  double top = 0, bottom = 1;
  bool window = false;
  int Encode() const {
    return int(std::lround(std::clamp(bottom, 0.0, 1.0) * 1000)) + 1001 * int(std::lround(std::clamp(top, 0.0, 1.0) * 1000)) +
           (window ? 2000000 : 0);
  }
  static SideWallShape Decode(int v) {
    const int r = v % 2000000;
    return {(r / 1001) / 1000.0, (r % 1001) / 1000.0, v >= 2000000};
  }
};

struct Scene {
  Style style = Style::Anime;
  int width = 1280;
  int height = 960;
  std::string theme;
  std::vector<Item> items;

  int Add(const Item& it) {
    items.push_back(it);
    return int(items.size()) - 1;
  }
  // Items attached to i, directly or through other attachments.
  std::vector<int> Descendants(int i) const;
  // Pixels item i (with its attachments) may touch, margin included.
  Box Bounds(int i) const;
  // Outline and shadow reach beyond an item's box in this style.
  double Margin() const { return style == Style::Anime ? 5.0 : 9.0; }
};

}  // namespace levelgen
