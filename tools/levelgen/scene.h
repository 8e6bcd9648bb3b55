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

enum class Daytime { Day, Morning, Sunset, Dusk, Night };
enum class Season { Spring, Summer, Autumn, Winter };
enum class Weather { Clear, Snow, Rain };

struct Look {
  Daytime time = Daytime::Day;
  Season season = Season::Summer;
  Weather weather = Weather::Clear;
};

// Where things can be: standing on a floor, a table top, a shelf board, the ground or the water,
// or hanging on a wall or in the sky. A kind of thing names the ones it can use (SurfacesOf).
enum Surface : uint8_t {
  kFloor = 1,
  kTable = 2,
  kShelf = 4,
  kWall = 8,
  kGround = 16,
  kWater = 32,
  kSky = 64,
};
constexpr uint8_t kHanging = kWall | kSky;

// The surfaces a kind of thing may use; 0 for backdrops and structure (walls, skies, floors),
// which are the surfaces themselves.
uint8_t SurfacesOf(Kind k);
std::string SurfaceNames(uint8_t mask);

// A surface of a scene: for standing, the band a thing's bottom edge may rest in; for hanging,
// the area its whole box must lie in.
struct Footing {
  uint8_t surface = kFloor;
  Box box;
};

// What people wear, from the look of their scene.
enum class Outfit { Summer, Mild, Winter };
Outfit OutfitFor(const Look& look, bool indoor);
// Whether a kind of thing (people: in that outfit) belongs in that season and weather.
bool SuitsLook(Kind k, Outfit outfit, const Look& look, bool indoor);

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
  Outfit outfit = Outfit::Mild;    // people only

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

// A near hillside (hills, variant 1) rising to the left edge of its box: the top of the slope at
// a share u of the box's width, as a share of its height.
inline double HillSlope(double u) { return 0.02 + 0.9 * std::pow(std::clamp(u, 0.0, 1.0), 1.6); }

struct Scene {
  Style style = Style::Anime;
  int width = 1280;
  int height = 960;
  std::string theme;
  std::vector<Item> items;
  Look look;
  std::vector<Footing> footings;  // in the order declared: a later one lies over earlier ones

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
  // A surface reaching the picture's edge goes on beyond it (as seen before a closer view).
  void AddFooting(uint8_t surface, Box b) {
    if (b.x0 <= 1) b.x0 = -1e6;
    if (b.y0 <= 1) b.y0 = -1e6;
    if (b.x1 >= width - 1) b.x1 = 1e6;
    if (b.y1 >= height - 1) b.y1 = 1e6;
    footings.push_back({surface, b});
  }
  // Under a roof: the scene does not start with a sky.
  bool Indoor() const { return items.empty() || items[0].kind != Kind::Sky; }
  // The surface item i stands or hangs on, or 0 when none of its kinds is there. Things that
  // need no surface (backdrops, attachments) give their own mask back.
  uint8_t FootingOf(int i) const { return FootingOf(items[size_t(i)]); }
  uint8_t FootingOf(const Item& it) const;
  // Hides item i with its attachments for good (neither shown nor a spare to add).
  void Drop(int i);
  // The three content rules a level must keep; each returns a reason, empty when it holds.
  std::string Placement(int i) const;  // a thing over a surface it can use
  std::string Framing(int i) const;    // people whole, or cropped on purpose at an edge
  std::string Dress(int i) const;      // clothes and props fit the season and weather
  // Every thing shown (visible, or a spare a difference may add) breaking one of the rules.
  std::vector<std::string> Problems() const;
};

}  // namespace levelgen
