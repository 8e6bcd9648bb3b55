#pragma once
// Helpers the scene kinds are built from: a look (time of day, season, weather), skies and
// grounds that follow it, rooms, props scattered by depth, surfaces to stand things on, people.
#include <vector>

#include "composer.h"

namespace levelgen {

// A thing a scene may hold: its kind, its size at the front of the picture, the colours it may
// take (one picked for c[0]; none: the style's bright palette) and its fixed second and third.
struct Prop {
  Kind kind;
  double w, h;
  std::vector<uint32_t> colours = {};
  uint32_t c1 = 0, c2 = 0;
  int variants = 1;
  Anchor anchor = Anchor::Bottom;
};
using Menu = std::vector<Prop>;

class Kit {
 public:
  explicit Kit(Composer& composer) : c(composer) {}
  Composer& c;
  Look look;
  // A dry grey day: a pale, even sky with no sun, the land's colours muted under it.
  bool overcast = false;
  static constexpr double W = Composer::W;
  static constexpr double H = Composer::H;

  bool Anime() const { return c.scene.style == Style::Anime; }
  Rgb Pick(const std::vector<uint32_t>& list);
  Rgb Bright();
  Rgb Colour(const Prop& p);
  // Picks a look from the ones a place allows.
  void ChooseLook(const std::vector<Daytime>& times, const std::vector<Season>& seasons, double snowOrRain = 0.25);
  bool Night() const { return look.time == Daytime::Night || look.time == Daytime::Dusk; }

  // Sky down to `bottom` with sun or moon, clouds and birds in the box above `horizon`.
  void Sky(double horizon, double bottom, bool dressing = true);
  void Mountains(double horizon, double height);
  void FarHills(double horizon, double height);
  void SeaBand(double top, double bottom, bool glitter = false);
  void City(double horizon, double height);
  enum Far { kNoFar, kMountains, kHills, kSea, kCity };
  // An open view: sky to a horizon somewhere between lo and hi (shares of the height), the far
  // layer, land from the horizon down. Returns the horizon.
  double Open(double lo, double hi, Far far, int land = 0);
  // Grass, snow, sand or paving from y down, coloured by the season.
  void Land(double y, int variant = 0);
  Rgb Foliage() const;

  // A room: back wall down to floorY, floor below; often seen at an angle, one or both side walls
  // running towards the viewer (they go in front of what hangs on the back wall, in Finish).
  // A shop seen over its counter (sides false) is always seen square on.
  void Room(double floorY, const std::vector<uint32_t>& walls, const std::vector<uint32_t>& floors, bool tiles = false, bool sides = true);
  // Side walls from the picture's edges in to `left` and from `right` (0 or W: none), meeting
  // the floor along a line that falls by `drop` towards the viewer.
  void SideWalls(double floorY, double left, double right, double drop, Rgb wall);
  void WindowAt(double x, double y, double w, double h);

  // One prop placed somewhere in region (its bottom edge or centre inside it); -1 if no room.
  int Place(const Prop& p, const Box& region, bool spare = false, double scale = 1, double gap = 14);
  int PlaceAt(const Prop& p, double x, double bottom, double scale = 1);
  // n props from the menu between y0 and y1, sized by depth from the horizon; every
  // `spareEvery`-th is a spare for the Copy to add.
  void Scatter(const Menu& menu, double y0, double y1, double horizon, int n, int spareEvery = 4, double x0 = 10, double x1 = W - 10);
  // Things standing on a line (a shelf board, a counter top) from x0 to x1.
  // The line becomes a surface of that kind (a table top unless told).
  void Surface(double x0, double x1, double y, const Menu& menu, int n, int spares, uint8_t on = kTable);
  void ShelfWith(double x, double y, double w, const Menu& menu, int n, int spares);
  // Things hung on a wall region.
  void Hang(const Menu& menu, const Box& region, int n, int spares);
  // People: big-eyed characters in Anime, everyday people in Lifestyle.
  void Character(double cx, double bottom, double h);
  void People(int n, double bottomLo, double bottomHi, double hLo, double hHi);
  // Sorts everything from `first` by depth and lays the weather over the picture.
  void Finish(int first);

  // Something near at one edge framing the view (a tree outdoors, a curtain indoors), placed
  // behind the things from `first` on.
  void FrameView(int first);
  int Mark() const { return int(c.scene.items.size()); }

 private:
  void Doorway(int& first);
  void NearHill(double horizon);
  std::vector<Item> sides_;
  double doorFloor_ = 0;
  double ceiling_ = 0;  // the bottom of the room's ceiling, 0 for none
  Rgb doorWall_;
};

// Mirrors a whole scene left to right (a different viewpoint of the same place).
void MirrorScene(Scene& s);

}  // namespace levelgen
