// More places for both categories, each described by what it holds: a room with its counter,
// shelves, tables, wall things and one big piece, or an open view with its far layer, water,
// back row, ground things and sky. Two shared composers lay them out in many ways, so that
// levels of one place rarely look alike.
#include "scene_kinds.h"
#include "scene_kit.h"

namespace levelgen {

namespace {

using D = Daytime;
using S = Season;
constexpr double W = Kit::W, H = Kit::H;

const std::vector<D> kAllDay = {D::Day, D::Morning, D::Sunset, D::Day};
const std::vector<D> kAnyTime = {D::Day, D::Morning, D::Sunset, D::Dusk, D::Night};
const std::vector<S> kAllYear = {S::Spring, S::Summer, S::Autumn, S::Winter};
const std::vector<S> kWarm = {S::Spring, S::Summer, S::Autumn};

const std::vector<uint32_t> kPale = {0xf3e6cf, 0xe6f0e8, 0xdfe8f6, 0xf6dcd4, 0xeae4dc, 0xf5ead0};
const std::vector<uint32_t> kWood = {0xb07a50, 0x9c6b45, 0xc9955f, 0xd4a76f, 0x7d5538};
const std::vector<uint32_t> kTile = {0xe8e4dc, 0xd8dce0, 0xc8d8d4, 0xe0d0c0};
const std::vector<uint32_t> kPotsM = {0xc8663e, 0xe8e0d4, 0x5c7a8a, 0xd6a24e};
const std::vector<uint32_t> kStoneM = {0x9aa0ae, 0xa8a294, 0xb8b0a4};

const Prop kPlantM{Kind::PottedPlant, 90, 130, kPotsM, 0x4f9a55, 0, 3};
const Prop kCatM{Kind::Cat, 90, 110, {0xf2a65a, 0x5a5a66, 0xe8e0d8}, 0xfff3e0};
const Prop kDogM{Kind::Dog, 110, 100, {0xd9a066, 0xe0c090, 0x5a4a3a}, 0x8a5a3a};
const Prop kBookM{Kind::Book, 28, 90};
const Prop kStackM{Kind::BookStack, 90, 55};
const Prop kMugM{Kind::Mug, 50, 50};
const Prop kJarM{Kind::Jar, 52, 66};
const Prop kBottleM{Kind::Bottle, 34, 100, {0x4f8a5a, 0x9a5a30, 0x3d5a80}, 0xf5ecd8};
const Prop kVaseM{Kind::Vase, 50, 95, kPotsM};
const Prop kClockM{Kind::Clock, 80, 80, {}, 0, 0, 1, Anchor::Centre};
const Prop kFrameM{Kind::Frame, 120, 90, {0xb07a50, 0x2f2f35}, 0x9ccbe8, 0x7fb069, 2, Anchor::Centre};
const Prop kFrameTallM{Kind::Frame, 90, 120, {0xb07a50, 0x2f2f35}, 0xf5c9a8, 0xc8674a, 2, Anchor::Centre};
const Prop kCrateM{Kind::Crate, 120, 90, {0xd8322f, 0x8cc43c, 0xf2a83a}, 0x9c6b45};
const Prop kRockM{Kind::Rock, 100, 60, kStoneM};

struct RoomSpec {
  const char* name;
  int appeal;
  std::vector<D> times;
  std::vector<S> seasons;
  std::vector<uint32_t> walls, floors;
  bool tiles;
  Menu counter, shelf, table, hang, floor;
  Prop big;  // kind Count: none
  int people;
};

struct OpenSpec {
  const char* name;
  int appeal;
  std::vector<D> times;
  std::vector<S> seasons;
  double wet;  // chance of snow or rain
  std::vector<Kit::Far> far;
  int land;     // 0 grass or snow, 1 sand, 2 paving
  bool water;   // a river or pond across the view
  Menu back, onWater, ground, sky;
  int people;
};

const Prop kNone{Kind::Count, 0, 0};

void ShelfRow(Kit& k, double x0, double x1, double y, const Menu& menu) {
  if (menu.empty() || x1 - x0 < 160) return;
  k.ShelfWith(x0, y, x1 - x0, menu, 4 + int(3 * k.c.t), 1);
}

void TableAt(Kit& k, double x, double bottom, double w, double h, const Menu& menu) {
  Composer& c = k.c;
  c.Fixed(Kind::Table, x, bottom - h, w, h, k.Pick({0xc9955f, 0xb07a50, 0xf5f0e6, 0x7d5538}));
  c.Reserve(Box::Of(x, bottom - h + 14, w, h - 14));
  k.Surface(x + 8, x + w - 8, bottom - h + 2, menu, 2 + int(2 * c.t), 1);
}

void ComposeRoom(Composer& c, const RoomSpec& s) {
  Kit k(c);
  k.ChooseLook(s.times, s.seasons, 0.2);
  const int layout = c.rng.Int(0, 3);
  // The floor line high (looking down at the floor) or low (up at the wall), seldom in between:
  // most other places sit in the middle.
  const double floorY = c.rng.Uniform(0.34, 0.82) * H;
  k.Room(floorY, s.walls, s.floors, s.tiles, layout != 0);
  // The back wall: a window somewhere, shelves at one or two heights, things hung in between.
  const bool left = c.rng.Chance(0.5);
  const double ww = c.rng.Uniform(200, 320), wx = left ? c.rng.Uniform(W * 0.55, W - ww - 30) : c.rng.Uniform(30, W * 0.45 - ww);
  if (c.rng.Chance(0.7) && c.IsFree(Box::Of(wx, 50, ww, floorY * 0.55), 4)) k.WindowAt(wx, 50, ww, floorY * 0.55);
  const double sx0 = left ? c.rng.Uniform(20, 120) : c.rng.Uniform(W * 0.45, W * 0.55), sx1 = left ? c.rng.Uniform(W * 0.45, W * 0.55) : c.rng.Uniform(W - 120, W - 20);
  const int boards = layout == 3 ? 3 : c.rng.Int(2, 3);
  for (int b = 0; b < boards; ++b) ShelfRow(k, sx0, sx1, floorY * (0.28 + 0.22 * b) + c.rng.Uniform(-20, 20), s.shelf);
  if (!s.hang.empty()) k.Hang(s.hang, Box{20, 20, W - 20, floorY - 60}, 3 + c.rng.Int(0, 2), 1);
  const int first = k.Mark();
  if (layout == 0 && !s.counter.empty()) {
    // Seen over a counter that runs across the room.
    const double cy = c.rng.Uniform(floorY + 80, H - 230);
    c.Fixed(Kind::Counter, 0, cy, W, H - cy + 20, k.Pick({0x9c6b45, 0xb07a50, 0x7d5538, 0xe8e0d4}), Rgb::Hex(0xd9cfc0));
    c.Reserve(Box::Of(0, cy + 16, W, H - cy));
    k.Surface(20, W - 20, cy + 4, s.counter, 4 + int(3 * c.t), 2);
    k.People(c.rng.Int(1, std::max(1, s.people)), cy + 10, cy + 40, 300, 360);
    k.Finish(first);
    return;
  }
  // Tables here and there, the big piece where there is room, things standing about.
  const int tables = s.table.empty() ? 0 : 2;
  for (int t = 0; t < tables; ++t) {
    const double tw = c.rng.Uniform(220, 340), th = tw * c.rng.Uniform(0.42, 0.55);
    const double tx = t == 0 ? c.rng.Uniform(20, W * 0.5 - tw) : c.rng.Uniform(W * 0.5 + 20, W - tw - 20);
    const double ty = c.rng.Uniform(floorY + 90, std::min(H - 20, floorY + 260));
    if (c.IsFree(Box::Of(tx, ty - th, tw, th), 8)) TableAt(k, tx, ty, tw, th, s.table);
  }
  if (s.big.kind != Kind::Count) k.Place(s.big, Box{20, floorY + 50, W - 20, floorY + 140});
  k.People(c.rng.Int(1, std::max(1, s.people)), H - 30, H - 5, 360, 430);
  if (!s.floor.empty()) k.Scatter(s.floor, floorY + 60, H - 10, floorY - 300, 9 + int(6 * c.t), 3);
  k.Finish(first);
}

void ComposeOpen(Composer& c, const OpenSpec& s) {
  Kit k(c);
  k.ChooseLook(s.times, s.seasons, s.wet);
  // A high horizon (much ground) or a low one (much sky), seldom the middle most places use.
  const double horizon = k.Open(0.16, 0.72, c.rng.Pick(s.far), s.land);
  // A back row along the horizon, smaller for being far.
  const int far = k.Mark();
  const int backs = s.back.empty() ? 0 : c.rng.Int(3, 6);
  for (int i = 0; i < backs; ++i) k.Place(c.rng.Pick(s.back), Box{10, horizon + 30, W - 10, horizon + 130}, i == backs - 1, c.rng.Uniform(0.7, 1.1));
  c.SortByDepth(far);
  double top = horizon + 120;
  if (s.water) {
    // A river or a pond: somewhere between the back row and the near ground.
    const double wy = c.rng.Uniform(horizon + 170, std::max(horizon + 180, H - 360)), wh = c.rng.Uniform(120, 220);
    const double wx = c.rng.Chance(0.5) ? 0 : c.rng.Uniform(-200, 300), wwid = wx == 0 ? W : c.rng.Uniform(600, 1000);
    c.Fixed(Kind::Sea, wx, wy, wwid, wh, c.Jitter(Rgb::Hex(0x4d9ad8), 8), c.Jitter(Rgb::Hex(0x8ad0e8), 8), {}, 0);
    // A lane would run into a river that crosses the whole view and out again beyond it.
    if (wx == 0)
      for (Item& it : c.scene.items)
        if (it.kind == Kind::Ground) it.variant %= 10;
    // Nothing of the back row may now stand in it.
    for (int i = far; i < k.Mark(); ++i)
      if (!c.scene.Placement(i).empty()) c.scene.Drop(i);
    if (!s.onWater.empty())
      k.Hang(s.onWater, Box{std::max(20.0, wx + 30), wy + 40, std::min(W - 20, wx + wwid - 30), wy + wh - 20}, 2 + int(2 * c.t), 1);
    top = wy + wh + 30;
  }
  const int first = k.Mark();
  if (!s.sky.empty()) k.Hang(s.sky, Box{30, 30, W - 30, horizon - 60}, 2, 1);
  k.People(c.rng.Int(1, std::max(1, s.people)), H - 40, H - 5, 340, 430);
  if (!s.ground.empty()) k.Scatter(s.ground, std::min(top, H - 60), H - 10, horizon, 13 + int(8 * c.t), 4);
  k.Finish(first);
}

// Kinds are plain function pointers: each place gets its own, calling the shared composer.
template <const RoomSpec& spec>
void Room(Composer& c) { ComposeRoom(c, spec); }
template <const OpenSpec& spec>
void Open(Composer& c) { ComposeOpen(c, spec); }

// ---- Anime ----
const RoomSpec kInfirmary{"school_infirmary", 5, kAllDay, kAllYear, {0xe8f0f0, 0xf0f4f8, 0xe6f0e8}, kTile, true, {},
                          {kBottleM, kJarM, kVaseM, kBookM}, {kMugM, kJarM, kVaseM, kStackM}, {kClockM, kFrameM}, {kPlantM, {Kind::Stool, 100, 140}},
                          {Kind::Bed, 460, 210, {0xf5f5f2, 0x9ad0e0}}, 1};
const RoomSpec kClubRoom{"club_room", 6, kAllDay, kAllYear, kPale, kWood, false, {}, {kBookM, kStackM, {Kind::Toy, 60, 60}, kVaseM},
                         {{Kind::Laptop, 110, 70}, kMugM, kStackM, {Kind::Onigiri, 50, 44, {0xfbfbf5}}}, {kFrameM, kFrameTallM, kClockM},
                         {kCatM, {Kind::Chair, 110, 190}, kStackM}, {Kind::Easel, 170, 260}, 2};
const RoomSpec kSweetShop{"sweet_shop", 8, kAllDay, kAllYear, {0xf6dce6, 0xfff0d8, 0xe8f6e0}, kWood, false,
                          {{Kind::Jar, 60, 76, {0xff8fb8, 0xffd23f, 0x8fe0a0}}, {Kind::Onigiri, 50, 44, {0xfbfbf5}}, {Kind::Plate, 80, 30}, {Kind::Bowl, 90, 60}},
                          {{Kind::Jar, 54, 70, {0xff8fb8, 0xffd23f}}, kBottleM, {Kind::Toy, 56, 56}}, {{Kind::Plate, 80, 30}, kMugM, {Kind::Teapot, 90, 72}},
                          {{Kind::PaperLantern, 60, 76, {0xff8fb8, 0xfff2d0}, 0, 0, 1, Anchor::Centre}, kClockM}, {kCatM, {Kind::Stool, 100, 140}}, kNone, 2};
const RoomSpec kKotatsuRoom{"kotatsu_room", 8, {D::Day, D::Sunset, D::Night}, {S::Winter, S::Autumn}, {0xe8d8b8, 0xf0e4cc}, {0xc8b070, 0xb8a060}, false, {},
                            {kVaseM, kBookM, {Kind::Toy, 56, 56}}, {{Kind::Apple, 40, 40, {0xf28f3b}}, {Kind::Teapot, 90, 72}, kMugM, {Kind::FruitBowl, 120, 70}},
                            {kFrameM, kClockM}, {{Kind::Cushion, 110, 80, {}, 0, 0, 2, Anchor::Centre}, kCatM, kStackM}, kNone, 2};
const RoomSpec kGameCentre{"game_centre", 7, {D::Dusk, D::Night, D::Day}, kAllYear, {0x34506e, 0x4a4a58, 0x6a3a5a}, {0x3a3a48, 0x4a3a5a}, true, {},
                           {{Kind::Toy, 60, 60}, {Kind::Balloon, 44, 90}, kBottleM}, {{Kind::Toy, 60, 60}, kMugM},
                           {{Kind::Banner, 120, 160}, kClockM, {Kind::Star, 60, 60, {0xffe680}, 0, 0, 1, Anchor::Centre}},
                           {{Kind::VendingMachine, 150, 260, {0xe23d3d, 0x3d7fd9}}, {Kind::Stool, 100, 140}, {Kind::Bin, 70, 100}}, {Kind::VendingMachine, 160, 270, {0xff5e78, 0x4d8bff}}, 2};
const RoomSpec kMangaShop{"manga_shop", 6, kAllDay, kAllYear, kPale, kWood, false, {kStackM, kBookM, {Kind::Toy, 56, 56}, kMugM},
                          {kBookM, {Kind::Book, 24, 80}, {Kind::Book, 32, 100}, kStackM}, {kStackM, kBookM}, {kFrameTallM, {Kind::Banner, 110, 150}},
                          {kStackM, kPlantM, {Kind::Stool, 100, 140}}, kNone, 2};
const RoomSpec kDojo{"dojo", 5, kAllDay, kAllYear, {0xe8d8b8, 0xf0e4cc, 0xdcc8a0}, {0xc9955f, 0xd4a76f}, false, {},
                     {kVaseM, {Kind::Candle, 30, 60}, kBookM}, {{Kind::Teapot, 90, 72}, kMugM}, {{Kind::Banner, 120, 200}, kFrameTallM, kClockM},
                     {{Kind::Cushion, 110, 80, {}, 0, 0, 2, Anchor::Centre}, kPlantM, {Kind::Barrel, 80, 100}}, kNone, 2};
const RoomSpec kFlorist{"florist", 8, kAllDay, kWarm, {0xe6f0e8, 0xf6dcd4, 0xfff0d8}, kTile, true,
                        {{Kind::Vase, 56, 110, kPotsM}, {Kind::Tulip, 44, 100, {0xff6f91, 0xff8c42}}, {Kind::Flower, 56, 100, {0xffd23f, 0xffffff}}, kPlantM},
                        {kPlantM, {Kind::Vase, 50, 95}, {Kind::WateringCan, 90, 70}}, {{Kind::Vase, 56, 110}, {Kind::Flower, 56, 100, {0xff6f91}}},
                        {kClockM, kFrameM}, {kPlantM, {Kind::Crate, 120, 90, {0x9c6b45}}, {Kind::WateringCan, 100, 80}}, kNone, 2};
const RoomSpec kPetCafe{"cat_cafe", 9, kAllDay, kAllYear, {0xf3e6cf, 0xf6dce6, 0xe6f0e8}, kWood, false, {},
                        {{Kind::Toy, 56, 56}, kPlantM, kBookM}, {kMugM, {Kind::Plate, 70, 28}, {Kind::Teapot, 90, 72}}, {kFrameM, kClockM},
                        {kCatM, kCatM, {Kind::Cushion, 100, 80, {}, 0, 0, 2, Anchor::Centre}, {Kind::Toy, 60, 60}}, {Kind::Sofa, 380, 190}, 2};
const RoomSpec kStationKiosk{"station_kiosk", 6, kAnyTime, kAllYear, {0xe8e8e0, 0xd8dce0}, kTile, true,
                             {{Kind::Onigiri, 50, 44, {0xfbfbf5}}, kBottleM, kStackM, {Kind::Jar, 50, 64}}, {kBottleM, kJarM, kStackM}, {},
                             {kClockM, {Kind::Banner, 110, 150}}, {{Kind::Bin, 70, 100}, {Kind::Umbrella, 60, 130}}, kNone, 2};

const OpenSpec kSchoolGate{"school_gate", 8, kAllDay, kAllYear, 0.2, {Kit::kHills, Kit::kCity}, 2, false,
                           {{Kind::House, 220, 170}, {Kind::Tree, 200, 240}, {Kind::BlossomTree, 220, 240, {0xffb7cf}, 0x5a3a2a, 0xffe0ea}},
                           {}, {{Kind::Bicycle, 180, 110}, {Kind::Signpost, 120, 180}, {Kind::Bin, 70, 100}, kCatM, {Kind::Umbrella, 70, 150}, {Kind::Bench, 240, 105}},
                           {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kRiceFields{"rice_fields", 7, kAllDay, kWarm, 0.2, {Kit::kMountains, Kit::kHills}, 0, true,
                           {{Kind::House, 200, 160}, {Kind::Tree, 200, 240}, {Kind::Windmill, 150, 230}},
                           {{Kind::Duck, 80, 60, {0xf5f5f0}, 0, 0, 1, Anchor::Centre}, {Kind::Boat, 110, 90, {}, 0x8a5a3c, 0, 1, Anchor::Centre}},
                           {{Kind::GrassTuft, 70, 55, {0x5fbf4a}}, {Kind::Signpost, 120, 180}, {Kind::Rock, 90, 55, kStoneM}, {Kind::Fence, 200, 70, {0xd8c8a8}}, kCatM},
                           {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}, {Kind::Kite, 80, 130}}, 1};
const OpenSpec kRiversidePath{"riverside_path", 8, kAnyTime, kAllYear, 0.25, {Kit::kCity, Kit::kHills}, 0, true,
                              {{Kind::Tree, 200, 240}, {Kind::House, 200, 160}, {Kind::BlossomTree, 220, 240, {0xffb7cf}, 0x5a3a2a, 0xffe0ea}},
                              {{Kind::Boat, 120, 100, {}, 0x8a5a3c, 0, 1, Anchor::Centre}, {Kind::Duck, 80, 60, {0xf5f5f0}, 0, 0, 1, Anchor::Centre}},
                              {{Kind::Bench, 240, 105}, {Kind::StreetLamp, 100, 300, {0x2f3a40}}, {Kind::Bicycle, 180, 110}, kDogM, {Kind::Flower, 60, 100}, kRockM},
                              {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kWinterPark{"winter_park", 9, kAllDay, {S::Winter}, 0.6, {Kit::kHills, Kit::kMountains}, 0, false,
                           {{Kind::PineTree, 130, 220, {0x2f7f5b}, 0x7a4a3a}, {Kind::House, 200, 160}},
                           {}, {{Kind::Snowman, 140, 200}, {Kind::PineTree, 120, 200, {0x2f7f5b}, 0x7a4a3a}, {Kind::Bench, 240, 105}, {Kind::StreetLamp, 100, 300, {0x2f3a40}}, kDogM, kRockM},
                           {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kAutumnPath{"autumn_path", 8, kAllDay, {S::Autumn}, 0.2, {Kit::kHills, Kit::kMountains}, 0, false,
                           {{Kind::Tree, 200, 240}, {Kind::Tree, 240, 280}, {Kind::Torii, 200, 200, {0xe0452f}}},
                           {}, {{Kind::Mushroom, 60, 60, {0xe84a4a, 0xc98a4b}}, kRockM, {Kind::Bush, 130, 90, {0xd89a3c}}, {Kind::StoneLantern, 80, 150, {0xa6a9b5}}, kCatM, {Kind::Bench, 240, 105}},
                           {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kWindmillHill{"windmill_hill", 7, kAllDay, kWarm, 0.1, {Kit::kHills, Kit::kMountains, Kit::kSea}, 0, false,
                             {{Kind::Windmill, 160, 240}, {Kind::House, 200, 160}, {Kind::Tree, 200, 240}},
                             {}, {{Kind::Sheep, 120, 90, {0xf5f5f0}}, {Kind::Flower, 60, 100}, {Kind::Tulip, 50, 100, {0xff6f91, 0xff8c42}}, {Kind::Fence, 200, 70, {0xd8c8a8}}, kDogM},
                             {{Kind::Kite, 80, 130}, {Kind::Balloon, 50, 100}, {Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kPondGarden{"pond_garden", 8, kAllDay, kAllYear, 0.2, {Kit::kHills, Kit::kNoFar}, 0, true,
                           {{Kind::Tree, 200, 240}, {Kind::StoneLantern, 90, 170, {0xa6a9b5}}, {Kind::Bamboo, 120, 260}},
                           {{Kind::Duck, 80, 60, {0xf5f5f0}, 0, 0, 1, Anchor::Centre}, {Kind::Fish, 80, 44, {0xff7a3d, 0xf5f5f0}, 0xffd0a0, 0, 1, Anchor::Centre}},
                           {{Kind::StoneLantern, 80, 150, {0xa6a9b5}}, kRockM, {Kind::Bush, 130, 90}, {Kind::Bamboo, 90, 220}, kCatM},
                           {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, 1};
const OpenSpec kSeasideTown{"seaside_town", 8, kAllDay, kWarm, 0.1, {Kit::kSea}, 2, false,
                            {{Kind::House, 220, 170}, {Kind::Lighthouse, 80, 200, {0xe23d3d}}, {Kind::House, 180, 150}},
                            {}, {{Kind::Bicycle, 180, 110}, {Kind::VendingMachine, 140, 250, {0xe23d3d, 0x3d7fd9}}, {Kind::Signpost, 120, 180}, kCatM, {Kind::Bench, 240, 105}, {Kind::Bin, 70, 100}},
                            {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}, {Kind::Kite, 80, 130}}, 2};
const OpenSpec kKiteField{"kite_field", 8, kAllDay, {S::Spring, S::Summer, S::Autumn}, 0.0, {Kit::kHills, Kit::kCity}, 0, false,
                          {{Kind::Tree, 200, 240}, {Kind::House, 200, 160}},
                          {}, {{Kind::Flower, 60, 100}, {Kind::GrassTuft, 70, 55}, kDogM, {Kind::Bench, 240, 105}, {Kind::BeachBall, 70, 70}, kRockM},
                          {{Kind::Kite, 90, 140}, {Kind::Kite, 70, 110}, {Kind::Balloon, 50, 100}}, 2};
const OpenSpec kCampusCourtyard{"campus_courtyard", 6, kAllDay, kAllYear, 0.2, {Kit::kCity}, 2, false,
                                {{Kind::Tree, 200, 240}, {Kind::Building, 260, 220}, {Kind::BlossomTree, 220, 240, {0xffb7cf}, 0x5a3a2a, 0xffe0ea}},
                                {}, {{Kind::Bench, 240, 105}, {Kind::Bicycle, 180, 110}, {Kind::Bin, 70, 100}, kPlantM, {Kind::Signpost, 120, 180}, {Kind::StreetLamp, 100, 300, {0x2f3a40}}},
                                {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, 2};

// ---- Lifestyle ----
const RoomSpec kPostOffice{"post_office", 6, kAllDay, kAllYear, {0xe8dcc4, 0xdfe8f0, 0xf1e4cf}, kTile, true,
                           {{Kind::Crate, 110, 80, {0xd4a76f, 0xc9955f}}, kJarM, kStackM, kMugM}, {{Kind::Crate, 100, 70, {0xd4a76f}}, kStackM, kBookM}, {},
                           {kClockM, kFrameM}, {{Kind::Mailbox, 80, 140}, kPlantM, {Kind::Bin, 70, 90}, {Kind::Crate, 130, 100, {0xd4a76f}}}, kNone, 2};
const RoomSpec kPharmacy{"pharmacy", 5, kAllDay, kAllYear, {0xf0f4f8, 0xe6f0e8}, kTile, true,
                         {kBottleM, kJarM, {Kind::Bottle, 30, 80, {0x29a19c, 0xd1495b}}, kVaseM}, {kBottleM, kJarM, {Kind::Bottle, 40, 110, {0x29a19c, 0xf2c14e}}}, {},
                         {kClockM}, {kPlantM, {Kind::Bin, 70, 90}}, kNone, 2};
const RoomSpec kHairSalon{"hair_salon", 6, kAllDay, kAllYear, {0xf3dcd4, 0xe9e4dc, 0x34506e}, kTile, true, {},
                          {kBottleM, kJarM, kVaseM, kPlantM}, {kBottleM, kJarM, {Kind::Vase, 50, 95}}, {kFrameTallM, kFrameM, kClockM},
                          {{Kind::Chair, 110, 190}, {Kind::Chair, 110, 190}, kPlantM, {Kind::Bin, 70, 90}}, {Kind::Sofa, 360, 180}, 2};
const RoomSpec kAttic{"attic", 7, {D::Day, D::Sunset, D::Night}, kAllYear, {0xc9a070, 0xd9b48a, 0xb8a090}, kWood, false, {},
                      {kBookM, {Kind::Toy, 56, 56}, kVaseM, {Kind::Candle, 30, 60}}, {kStackM, {Kind::Lamp, 90, 130}, {Kind::Candle, 30, 60}}, {kFrameM, kClockM},
                      {{Kind::Crate, 140, 110, {0xc9955f}}, {Kind::Barrel, 90, 110}, {Kind::Toy, 70, 70}, kStackM, kCatM}, {Kind::Piano, 340, 250, {0x6a3a2a, 0x2a2a2e}}, 1};
const RoomSpec kSewingRoom{"sewing_room", 6, kAllDay, kAllYear, kPale, kWood, false, {},
                           {{Kind::Jar, 50, 64}, kBookM, kVaseM, {Kind::Toy, 56, 56}}, {{Kind::Jar, 50, 64}, kMugM, {Kind::Lamp, 90, 130}, kStackM},
                           {kFrameM, kFrameTallM, kClockM}, {{Kind::Chair, 110, 190}, kCatM, {Kind::Crate, 120, 90, {0xe0a3a0, 0x8fae7a}}, kPlantM}, {Kind::Sofa, 360, 180}, 1};
const RoomSpec kMusicShop{"music_shop", 6, kAllDay, kAllYear, {0x34506e, 0xe9e4dc, 0x8a4a3a}, kWood, false, {},
                          {kStackM, kBookM, {Kind::Toy, 56, 56}}, {kStackM, kMugM}, {kFrameM, kFrameTallM, kClockM},
                          {{Kind::Stool, 100, 140}, kPlantM, {Kind::Chair, 110, 190}}, {Kind::Piano, 380, 280, {0x2a2a2e, 0x6a3a2a, 0xf5f0e6}}, 2};
const RoomSpec kWineCellar{"wine_cellar", 5, {D::Night, D::Dusk}, kAllYear, {0x8a5a3c, 0x6a4a3a, 0x7a6a5a}, {0x6a5a4a, 0x5a4a3a}, true, {},
                           {kBottleM, {Kind::Bottle, 36, 110, {0x6a2a3a, 0x4f8a5a}}, kJarM}, {kBottleM, {Kind::Candle, 30, 60}, {Kind::Bowl, 90, 60}},
                           {kFrameM}, {{Kind::Barrel, 110, 130}, {Kind::Barrel, 90, 110}, {Kind::Crate, 130, 100, {0x9c6b45}}, kCatM}, {Kind::Barrel, 140, 160}, 1};
const RoomSpec kAntiqueShop{"antique_shop", 6, kAllDay, kAllYear, {0xe8dcc4, 0x6a3a5a, 0x3f6f5a}, kWood, false,
                            {kVaseM, {Kind::Clock, 70, 70}, {Kind::Teapot, 90, 72}, {Kind::Candle, 30, 60}}, {kVaseM, {Kind::Teapot, 90, 72}, kJarM, {Kind::Lamp, 90, 130}},
                            {{Kind::Lamp, 90, 130}, kVaseM, {Kind::Clock, 70, 70}}, {kFrameM, kFrameTallM, kClockM},
                            {{Kind::Chair, 110, 190}, {Kind::FloorLamp, 90, 300}, {Kind::Crate, 120, 90, {0x9c6b45}}, kCatM}, {Kind::Sofa, 380, 190}, 1};
const RoomSpec kDeli{"deli", 7, kAllDay, kAllYear, {0xf5ead0, 0xe6f0e8, 0xf3dcd4}, kTile, true,
                     {{Kind::Bowl, 100, 64}, {Kind::Jar, 56, 74}, {Kind::Plate, 90, 34}, {Kind::FruitBowl, 120, 70}, kBottleM}, {kJarM, kBottleM, {Kind::Pot, 100, 70}}, {},
                     {kClockM, {Kind::Pan, 110, 110}}, {{Kind::Crate, 130, 100, {0xd8322f, 0x8cc43c}}, {Kind::Bin, 70, 90}, kPlantM}, kNone, 2};
const RoomSpec kConservatory{"conservatory", 7, kAllDay, kAllYear, {0xf0f4f0, 0xe6f0e8}, kTile, true, {},
                             {kPlantM, {Kind::PottedPlant, 70, 100, kPotsM, 0x5f9e5a, 0, 3}, kVaseM}, {kMugM, {Kind::Teapot, 90, 72}, kPlantM, kVaseM},
                             {kFrameM, kClockM}, {kPlantM, kPlantM, {Kind::Chair, 110, 190}, kCatM, {Kind::WateringCan, 110, 90}}, {Kind::Sofa, 360, 180}, 2};

const OpenSpec kVillageGreen{"village_green", 8, kAllDay, kAllYear, 0.25, {Kit::kHills, Kit::kNoFar}, 0, false,
                             {{Kind::House, 220, 170}, {Kind::Tree, 220, 260}, {Kind::Shed, 200, 170}},
                             {}, {{Kind::Bench, 240, 110}, kDogM, {Kind::Bicycle, 190, 115}, {Kind::Flower, 60, 110}, {Kind::Bin, 70, 100}, {Kind::Mailbox, 80, 140}, {Kind::StreetLamp, 110, 320, {0x2f3a40}}},
                             {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kSheepMeadow{"sheep_meadow", 8, kAllDay, kWarm, 0.2, {Kit::kHills, Kit::kMountains}, 0, false,
                            {{Kind::Tree, 220, 260}, {Kind::Shed, 200, 170}, {Kind::House, 200, 160}},
                            {}, {{Kind::Sheep, 130, 100, {0xf5f5f0, 0xe8e0d0}}, {Kind::Sheep, 110, 84, {0xf5f5f0}}, {Kind::Fence, 220, 80, {0xd8c8a8}}, kDogM, kRockM, {Kind::GrassTuft, 70, 55}},
                            {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}}, 1};
const OpenSpec kLakeside{"lakeside", 8, kAnyTime, kAllYear, 0.2, {Kit::kMountains, Kit::kHills}, 0, true,
                         {{Kind::PineTree, 130, 220, {0x2f7f5b}, 0x7a4a3a}, {Kind::House, 200, 160}, {Kind::Tree, 200, 240}},
                         {{Kind::Boat, 130, 110, {}, 0x8a5a3c, 0, 1, Anchor::Centre}, {Kind::Duck, 80, 60, {0xf5f5f0, 0x8a6a50}, 0, 0, 1, Anchor::Centre}},
                         {{Kind::Bench, 240, 110}, kRockM, kDogM, {Kind::Bicycle, 190, 115}, {Kind::Tent, 260, 180, {0xf28f3b, 0x4d7ea8}}, {Kind::Barrel, 80, 100}},
                         {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kTownSquare{"town_square", 7, kAnyTime, kAllYear, 0.25, {Kit::kCity}, 2, false,
                           {{Kind::Building, 280, 240}, {Kind::Building, 240, 200}, {Kind::Tree, 200, 240}},
                           {}, {{Kind::Bench, 240, 110}, {Kind::StreetLamp, 110, 320, {0x2f3a40}}, {Kind::Bicycle, 190, 115}, {Kind::Bin, 70, 100}, {Kind::Hydrant, 60, 90, {0xd8322f}}, kDogM, {Kind::Planter, 200, 70}},
                           {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}, {Kind::Balloon, 50, 100}}, 3};
const OpenSpec kCottageGarden{"cottage_garden", 9, kAllDay, kWarm, 0.15, {Kit::kHills, Kit::kNoFar}, 0, false,
                              {{Kind::House, 260, 200}, {Kind::Tree, 220, 260}, {Kind::Shed, 200, 170}},
                              {}, {{Kind::Flower, 60, 110}, {Kind::Tulip, 50, 110, {0xd1495b, 0xf28f3b}}, {Kind::Gnome, 70, 120, {0xd83a3a}}, {Kind::WateringCan, 110, 90}, {Kind::Birdhouse, 80, 170}, kCatM, {Kind::Bush, 140, 100}},
                              {{Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}, {Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}}, 1};
const OpenSpec kBoatyard{"boatyard", 6, kAllDay, kWarm, 0.2, {Kit::kSea, Kit::kHills}, 2, true,
                         {{Kind::Shed, 220, 180}, {Kind::House, 200, 160}, {Kind::Lighthouse, 80, 200, {0xe23d3d}}},
                         {{Kind::Boat, 140, 120, {}, 0x8a5a3c, 0, 1, Anchor::Centre}, {Kind::Boat, 110, 100, {}, 0x8a5a3c, 0, 1, Anchor::Centre}},
                         {{Kind::Barrel, 90, 110}, {Kind::Crate, 130, 100, {0x3d8fd8, 0xe86a5a}}, kDogM, {Kind::Bicycle, 190, 115}, kRockM},
                         {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kSkiLodge{"ski_lodge", 8, kAllDay, {S::Winter}, 0.5, {Kit::kMountains}, 0, false,
                         {{Kind::PineTree, 130, 220, {0x2f7f5b}, 0x7a4a3a}, {Kind::House, 240, 190}},
                         {}, {{Kind::Snowman, 140, 210}, {Kind::PineTree, 120, 200, {0x2f7f5b}, 0x7a4a3a}, {Kind::Bench, 230, 100}, kDogM, {Kind::Crate, 120, 90, {0x9c6b45}}, {Kind::StreetLamp, 110, 320, {0x2f3a40}}},
                         {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kVineyard{"vineyard", 7, kAllDay, {S::Summer, S::Autumn}, 0.1, {Kit::kHills, Kit::kMountains}, 0, false,
                         {{Kind::House, 240, 180}, {Kind::Tree, 200, 240}},
                         {}, {{Kind::Barrel, 100, 120}, {Kind::Crate, 130, 100, {0x7a3a8a, 0x8cc43c}}, {Kind::Fence, 220, 80, {0xa8744f}}, kDogM, {Kind::Bicycle, 190, 115}, {Kind::Bush, 140, 100, {0x5f9e5a}}},
                         {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}}, 2};
const OpenSpec kCarBootSale{"car_boot_sale", 7, kAllDay, kWarm, 0.1, {Kit::kHills, Kit::kCity}, 0, false,
                            {{Kind::Tree, 220, 260}, {Kind::Car, 300, 130}},
                            {}, {{Kind::Car, 320, 140}, {Kind::Crate, 130, 100, {0xd8322f, 0x8cc43c, 0xf2a83a}}, {Kind::Toy, 70, 70}, {Kind::Bicycle, 190, 115}, {Kind::Chair, 110, 190}, kDogM, {Kind::Lamp, 90, 130}},
                            {{Kind::Bird, 60, 48, {}, 0xf0d8b0, 0, 1, Anchor::Centre}, {Kind::Balloon, 50, 100}}, 2};

}  // namespace

std::vector<SceneKind> MoreSceneKinds(Style style) {
  if (style == Style::Anime)
    return {
        {"school_infirmary", 5, Room<kInfirmary>}, {"club_room", 6, Room<kClubRoom>},   {"sweet_shop", 8, Room<kSweetShop>},
        {"kotatsu_room", 8, Room<kKotatsuRoom>},  {"game_centre", 7, Room<kGameCentre>}, {"manga_shop", 6, Room<kMangaShop>},
        {"dojo", 5, Room<kDojo>},                 {"florist", 8, Room<kFlorist>},        {"cat_cafe", 9, Room<kPetCafe>},
        {"station_kiosk", 6, Room<kStationKiosk>}, {"school_gate", 8, Open<kSchoolGate>}, {"rice_fields", 7, Open<kRiceFields>},
        {"riverside_path", 8, Open<kRiversidePath>}, {"winter_park", 9, Open<kWinterPark>}, {"autumn_path", 8, Open<kAutumnPath>},
        {"windmill_hill", 7, Open<kWindmillHill>}, {"pond_garden", 8, Open<kPondGarden>}, {"seaside_town", 8, Open<kSeasideTown>},
        {"kite_field", 8, Open<kKiteField>},      {"campus_courtyard", 6, Open<kCampusCourtyard>},
    };
  return {
      {"post_office", 6, Room<kPostOffice>},   {"pharmacy", 5, Room<kPharmacy>},         {"hair_salon", 6, Room<kHairSalon>},
      {"attic", 7, Room<kAttic>},              {"sewing_room", 6, Room<kSewingRoom>},    {"music_shop", 6, Room<kMusicShop>},
      {"wine_cellar", 5, Room<kWineCellar>},   {"antique_shop", 6, Room<kAntiqueShop>},  {"deli", 7, Room<kDeli>},
      {"conservatory", 7, Room<kConservatory>}, {"village_green", 8, Open<kVillageGreen>}, {"sheep_meadow", 8, Open<kSheepMeadow>},
      {"lakeside", 8, Open<kLakeside>},        {"town_square", 7, Open<kTownSquare>},    {"cottage_garden", 9, Open<kCottageGarden>},
      {"boatyard", 6, Open<kBoatyard>},        {"ski_lodge", 8, Open<kSkiLodge>},        {"vineyard", 7, Open<kVineyard>},
      {"car_boot_sale", 7, Open<kCarBootSale>},
  };
}

}  // namespace levelgen
