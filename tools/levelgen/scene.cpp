/*
 * Works out how a scene's items hang together and whether they look right where they are. Problems
 * picks the items worth checking and asks Placement, Framing and Dress about each; an empty string
 * from any of them means no complaint. Placement compares the surfaces SurfacesOf allows for a
 * kind with the scene's footings through FootingOf, while Dress puts kind, outfit and look to
 * SuitsLook. An item with a parent passes all three checks, as its place follows from the parent.
 * Parent links are indices into the item list, so Drop hides items and leaves the list's order
 * alone.
 */
#include "scene.h"

#include <cstdio>

namespace levelgen {

const char* StyleName(Style s) { return s == Style::Anime ? "Anime" : "Lifestyle"; }

// Scans the whole list for each item found, so children may sit anywhere in it. The item itself is
// left out, and the parent links must not form a loop, or the walk would never end. The newest
// find is followed first, so the result is not sorted: with 1 and 2 under 0, 3 under 1 and 4 under
// 2, item 0 gives 1, 2, 4, 3.
std::vector<int> Scene::Descendants(int i) const {
  std::vector<int> out;
  std::vector<int> frontier{i};
  while (!frontier.empty()) {
    const int p = frontier.back();
    frontier.pop_back();
    for (int j = 0; j < int(items.size()); ++j) {
      if (items[j].parent == p) {
        out.push_back(j);
        frontier.push_back(j);
      }
    }
  }
  return out;
}

// A hidden item adds no area of its own, but its visible descendants still count.
Box Scene::Bounds(int i) const {
  Box b;
  if (items[i].visible) b = items[i].Rect();
  for (int d : Descendants(i))
    if (items[d].visible) b = b.Union(items[d].Rect());
  // An empty box is returned without the margin, which would otherwise give a wholly hidden group
  // an area.
  return b.Empty() ? b : b.Expanded(Margin());
}

}  // namespace levelgen

namespace levelgen {

// A mask of the surfaces a kind may rest on, where any one of them is enough. Zero means the kind
// has no footing to check, so Placement passes it. There is no default case, which lets a compiler
// that warns about enum switches point out a kind left unlisted.
uint8_t SurfacesOf(Kind k) {
  switch (k) {
    case Kind::Sky: case Kind::Mountains: case Kind::Hills: case Kind::Sea: case Kind::Ground: case Kind::Road:
    case Kind::Wall: case Kind::Floor: case Kind::Tiles: case Kind::StarField: case Kind::PetalRain: case Kind::Skyline:
    case Kind::Weather: case Kind::Stairs: case Kind::SideWall: case Kind::Doorway: case Kind::Ceiling:
    case Kind::Bow: case Kind::Hat: case Kind::LanternString:
      return 0;
    case Kind::Sun: case Kind::Firework:
      return kSky;
    // A nursery's wall has them painted on.
    case Kind::Cloud: case Kind::Moon: return kSky | kWall;
    case Kind::Star: return kSky | kWall | kGround | kWater;
    case Kind::Bird: return kSky | kGround | kWater;
    case Kind::Butterfly: return kSky | kGround;
    case Kind::Balloon: return kSky | kShelf | kWall;
    case Kind::Kite: return kSky | kWall | kShelf;
    case Kind::Tree: case Kind::BlossomTree: case Kind::PineTree: case Kind::Bush:
    case Kind::Sunflower: case Kind::Mushroom: case Kind::GrassTuft: case Kind::Bamboo:
    case Kind::Torii: case Kind::StoneLantern: case Kind::House: 
    case Kind::Stall: case Kind::Windmill: case Kind::Signpost: case Kind::Fence: case Kind::Pole: case Kind::Building:
    case Kind::Car: case Kind::StreetLamp: case Kind::TrafficSign: case Kind::Hydrant: case Kind::Mailbox:
    case Kind::Shed: case Kind::Tent: case Kind::Snowman: case Kind::FerrisWheel: case Kind::Sheep:
    case Kind::Slide: case Kind::Train:
      return kGround;
    // Stones and shells lie on the shore, in a pool or a tank; starfish too.
    case Kind::Rock: case Kind::Shell: return kGround | kWater;
    // Flowers grow in beds, or stand cut in a shop or a greenhouse.
    case Kind::Flower: case Kind::Tulip: return kGround | kFloor | kShelf | kTable;
    case Kind::WateringCan: return kGround | kFloor | kShelf | kTable;
    // On a rock out in the sea; through a terrace table.
    case Kind::Lighthouse: return kGround | kWater;
    case Kind::Parasol: return kGround | kTable;
    // Window boxes hang under the windows.
    case Kind::Planter: return kGround | kFloor | kWall;
    case Kind::Gnome: return kGround | kFloor | kShelf;
    case Kind::Blossom: return kGround | kWater | kTable;
    case Kind::Cat: case Kind::Dog: case Kind::Character: case Kind::Person: case Kind::Bench: case Kind::VendingMachine:
    case Kind::Umbrella: case Kind::Bicycle: case Kind::Bin: case Kind::Stool:
    case Kind::Chair: case Kind::Telescope: case Kind::Barrel: case Kind::Easel:
      return kGround | kFloor;
    case Kind::Crate: return kGround | kFloor | kShelf;
    case Kind::Toy: return kGround | kFloor | kShelf | kTable;
    case Kind::Fish: return kWater | kTable | kGround;
    case Kind::BeachBall: return kGround | kWater | kFloor | kShelf;
    case Kind::Boat: return kWater;
    case Kind::Duck: return kWater | kGround;
    case Kind::PaperLantern: return kWall | kSky;
    case Kind::Banner: return kWall | kSky;
    case Kind::Window: case Kind::Curtain: case Kind::Blackboard: return kWall;
    case Kind::Frame: case Kind::Clock: return kWall | kShelf | kTable;
    case Kind::Birdhouse: return kGround | kWall;
    case Kind::Sofa: case Kind::Table: case Kind::FloorLamp: case Kind::Cabinet: case Kind::Counter: case Kind::Fridge:
    case Kind::Stove: case Kind::Rug: case Kind::Bed: case Kind::WashingMachine: case Kind::Piano: case Kind::Bathtub:
      return kFloor;
    case Kind::Cushion: return kFloor | kShelf;
    case Kind::Shelf: return kWall;
    case Kind::Book: case Kind::BookStack: return kTable | kShelf | kFloor;
    case Kind::Lamp: return kTable | kShelf | kFloor | kGround;
    case Kind::PottedPlant: return kFloor | kTable | kShelf | kGround;
    case Kind::Pan: case Kind::Utensils: case Kind::Plate: return kTable | kShelf | kWall;
    // Camping gear stands on the ground by the tent; windfalls lie under the trees.
    case Kind::Kettle: case Kind::Pot: case Kind::Bottle: return kTable | kShelf | kGround;
    case Kind::Apple: return kTable | kShelf | kGround;
    case Kind::Vase: case Kind::Mug: case Kind::Teapot: case Kind::FruitBowl:
    case Kind::Jar: case Kind::Laptop: case Kind::Candle: case Kind::Onigiri:
    case Kind::Bowl:
      return kTable | kShelf;
    case Kind::Count: break;
  }
  return 0;
}

std::string SurfaceNames(uint8_t mask) {
  // Entry b names bit b of the mask, so this order must follow the surface flags. A mask of 17 has
  // bits 0 and 4 set and gives "floor/ground".
  static const char* names[] = {"floor", "table", "shelf", "wall", "ground", "water", "sky"};
  std::string out;
  for (int b = 0; b < 7; ++b)
    if (mask & (1 << b)) out += (out.empty() ? "" : "/") + std::string(names[b]);
  return out.empty() ? "nothing" : out;
}

// Clears the flags for the whole group, since a child left visible would float without its parent.
// With visible and spare both off, Problems skips these items too.
void Scene::Drop(int i) {
  std::vector<int> group = Descendants(i);
  group.push_back(i);
  for (int g : group) {
    Item& it = items[size_t(g)];
    it.visible = it.candidate = it.spare = false;
  }
}

// Returns the surface flags of the footing that holds the item, or 0 when none does. Kinds without
// surfaces and items with a parent get their kind's mask back untested.
uint8_t Scene::FootingOf(const Item& it) const {
  const uint8_t mask = SurfacesOf(it.kind);
  if (mask == 0 || it.parent >= 0) return mask;
  const Box b = it.Rect();
  // The slack grows with the item: one 100 pixels high may stand 6 pixels above or below a
  // footing's edge.
  const double tol = 0.06 * it.h;
  const auto reach = [](const Box& f) { return f; };
  // Standing: the uppermost surface under the middle of the bottom edge decides.
  const double fx = b.Cx(), fy = b.y1;
  // Runs backwards because later footings lie over earlier ones.
  for (size_t k = footings.size(); k-- > 0;) {
    const Footing& f = footings[k];
    if (f.surface & kHanging) continue;
    const Box r = reach(f.box);
    if (fx < r.x0 || fx > r.x1 || fy < r.y0 - tol || fy > r.y1 + tol) continue;
    // The first footing under the item settles the standing test. A car over a floor listed after
    // the ground is not matched to the ground behind it, because the loop stops at the floor.
    if (f.surface & mask) return f.surface;
    break;
  }
  // Hanging: the whole box on a wall or in the sky; floating: the middle on the water.
  for (const Footing& f : footings) {
    const Box r = reach(f.box);
    // All four sides must fit within the slack, so a picture frame half off its wall does not
    // count as hanging.
    if ((f.surface & kHanging & mask) && b.x0 >= r.x0 - tol && b.x1 <= r.x1 + tol && b.y0 >= r.y0 - tol && b.y1 <= r.y1 + tol)
      return f.surface;
    // Birds and butterflies fly anywhere out of doors.
    if ((it.kind == Kind::Bird || it.kind == Kind::Butterfly) && (f.surface & (kSky | kGround)) && b.Cx() >= f.box.x0 &&
        b.Cx() <= f.box.x1 && b.Cy() >= f.box.y0 && b.Cy() <= f.box.y1)
      return f.surface;
    // Only the middle counts here, so a boat whose bottom edge reaches past the water still floats
    // if its centre is over it.
    if ((f.surface & kWater & mask) && b.Cx() >= f.box.x0 && b.Cx() <= f.box.x1 && b.Cy() >= f.box.y0 && b.Cy() <= f.box.y1)
      return f.surface;
  }
  return 0;
}

std::string Scene::Placement(int i) const {
  const Item& it = items[size_t(i)];
  if (SurfacesOf(it.kind) == 0 || it.parent >= 0 || FootingOf(i)) return "";
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s at %.0f,%.0f %.0fx%.0f lies over no %s", Info(it.kind).name, it.x, it.y, it.w, it.h,
                SurfaceNames(SurfacesOf(it.kind)).c_str());
  return buf;
}

std::string Scene::Framing(int i) const {
  const Item& it = items[size_t(i)];
  if ((it.kind != Kind::Character && it.kind != Kind::Person) || it.parent >= 0) return "";
  const Box b = it.Rect();
  // How far the item sticks out past each edge in pixels, or 0 where it stays inside.
  const double left = std::max(0.0, -b.x0), right = std::max(0.0, b.x1 - width), top = std::max(0.0, -b.y0),
               bottom = std::max(0.0, b.y1 - height);
  // Overhangs adding up to less than a pixel are ignored as rounding.
  if (left + right + top + bottom < 1) return "";
  const std::string who = std::string(Info(it.kind).name) + " at " + std::to_string(int(it.x)) + "," + std::to_string(int(it.y));
  if (top >= 1) return who + " has its head cut off by the top edge";
  // Cropped on purpose: by at least a third across that edge, with at least a third still in view.
  const auto sliver = [](double cut, double size) { return cut >= 1 && (cut < size / 3 || cut > size * 2 / 3); };
  // For a figure 300 pixels high, losing 120 at the bottom passes, while losing 60 is reported as
  // 20% and losing 240 as 80%.
  if (sliver(bottom, it.h)) return who + " is cut by the bottom edge by " + std::to_string(int(bottom * 100 / it.h)) + "% of its height";
  if (sliver(left, it.w) || sliver(right, it.w))
    return who + " is cut by a side edge by " + std::to_string(int(std::max(left, right) * 100 / it.w)) + "% of its width";
  return "";
}

Outfit OutfitFor(const Look& look, bool indoor) {
  // Tested before summer, so snow outweighs the season.
  if (look.weather == Weather::Snow || look.season == Season::Winter) return indoor ? Outfit::Mild : Outfit::Winter;
  if (look.season == Season::Summer) return look.weather == Weather::Rain ? Outfit::Mild : Outfit::Summer;
  return Outfit::Mild;
}

bool SuitsLook(Kind k, Outfit outfit, const Look& look, bool indoor) {
  const bool cold = look.season == Season::Winter || look.weather == Weather::Snow;
  // Snow counts as wet as well as rain, so an umbrella suits both.
  const bool wet = look.weather != Weather::Clear;
  switch (k) {
    case Kind::Character:
    case Kind::Person:
      // Summer clothes are refused in the cold even indoors, and in autumn they pass only indoors.
      if (outfit == Outfit::Summer) return !cold && !(look.season == Season::Autumn && !indoor);
      // Winter clothes never suit summer. In a mild spring or autumn they pass outdoors but not
      // indoors.
      if (outfit == Outfit::Winter) return look.season != Season::Summer && (cold || !indoor);
      return !(cold && !indoor);
    case Kind::Umbrella: return wet;
    case Kind::Parasol: case Kind::BeachBall: return indoor || (!cold && !wet);
    // Goes by the season alone: snowfall in another season is not enough, and being indoors makes
    // no difference.
    case Kind::Snowman: return look.season == Season::Winter;
    case Kind::Sunflower: return indoor || look.season == Season::Summer;
    case Kind::Flower: case Kind::Tulip: case Kind::Butterfly: return indoor || !cold;
    case Kind::BlossomTree: return indoor || !cold;
    default: return true;
  }
}

std::string Scene::Dress(int i) const {
  const Item& it = items[size_t(i)];
  if (it.parent >= 0 || SuitsLook(it.kind, it.outfit, look, Indoor())) return "";
  // These three tables are indexed by the enum values, so their order must match the enums.
  static const char* seasons[] = {"spring", "summer", "autumn", "winter"};
  static const char* weathers[] = {"clear", "snow", "rain"};
  static const char* outfits[] = {"summer clothes", "mild-weather clothes", "winter clothes"};
  std::string what = Info(it.kind).name;
  if (it.kind == Kind::Character || it.kind == Kind::Person) what += std::string(" in ") + outfits[int(it.outfit)];
  return what + " at " + std::to_string(int(it.x)) + "," + std::to_string(int(it.y)) + " in " + seasons[int(look.season)] + ", " +
         weathers[int(look.weather)] + (Indoor() ? ", indoors" : ", outdoors");
}

// One item can add up to three lines, one for each check. Spare items are checked even while
// hidden, and people are checked even when they are not candidates.
std::vector<std::string> Scene::Problems() const {
  std::vector<std::string> out;
  for (int i = 0; i < int(items.size()); ++i) {
    const Item& it = items[size_t(i)];
    // The things placed in the scene (its backdrops and fixed pieces are its layout), and only
    // those the picture shows.
    if ((!it.visible && !it.spare) || (!it.candidate && it.kind != Kind::Character && it.kind != Kind::Person)) continue;
    if (!it.Rect().Near(Box{0, 0, double(width), double(height)}, 0)) continue;
    if (std::string p = Placement(i); !p.empty()) out.push_back("placement: " + p);
    if (std::string p = Framing(i); !p.empty()) out.push_back("framing: " + p);
    if (std::string p = Dress(i); !p.empty()) out.push_back("weather: " + p);
  }
  return out;
}

}  // namespace levelgen
