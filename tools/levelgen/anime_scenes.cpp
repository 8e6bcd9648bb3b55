// Anime places: cel-shaded views of school days, town streets, seasides and festivals.
#include "scene_kinds.h"
#include "scene_kit.h"

namespace levelgen {

// Builds random anime-style places out of simple parts and hands them out as a table of named
// scene functions. Each scene wraps the shared Composer in a Kit, chooses a time of day and season
// first, puts in its backdrop from far to near, takes a mark, adds the nearer things and people,
// and ends by passing that mark to Finish. Sizes and positions come from c.rng in call order, so a
// draw added or moved in a scene shifts the draws after it. Many counts grow with c.t, cut down to
// whole numbers.
std::vector<SceneKind> ClassicAnimeKinds();

namespace {

using D = Daytime;
using S = Season;
constexpr double W = Kit::W, H = Kit::H;

// Shared by the classroom, music room, art room and home kitchen, so a change here shows in all
// four.
const std::vector<uint32_t> kWarmWalls = {0xf3e6cf, 0xf6dcc8, 0xe9e1d0, 0xf0e8d8, 0xdfe9e6};
const std::vector<uint32_t> kWoodFloors = {0xb07a50, 0x9c6b45, 0xc9955f, 0xd4a76f};
// Menus further down read this list while they are being built. Globals in one source file are
// initialised in the order they stand, so kStone has to stay above kGroundLife; the same goes for
// any colour list a menu uses.
const std::vector<uint32_t> kStone = {0x9aa0ae, 0xa8a294, 0x8e96a4};
const std::vector<uint32_t> kRed = {0xe0452f, 0xd8322f, 0xff4d4d};
const std::vector<uint32_t> kLantern = {0xff4d4d, 0xff8a3d, 0xfff2d0};
const std::vector<uint32_t> kFoodColours = {0xf5c060, 0xd9843a, 0xfbfbf5, 0xe86a5a};

const Menu kFlowers = {{Kind::Flower, 70, 110, {0xff6f91, 0xffd23f, 0xffffff, 0xc77dff}, 0xffd23f, 0x4caf50},
                       {Kind::Tulip, 55, 110, {0xff6f91, 0xff8c42, 0xff4d6d}, 0, 0x3f9e4d},
                       {Kind::Mushroom, 70, 70, {0xe84a4a, 0xc98a4b}},
                       {Kind::Rock, 90, 60, kStone},
                       {Kind::GrassTuft, 70, 55, {0x5fbf4a, 0x4fae5a}}};
// An entry gives the kind, its width and height, a choice of main colours, then fixed second and
// third colours. A list left empty or out, as for the book, gives no main colour here.
const Menu kDeskThings = {{Kind::BookStack, 80, 50}, {Kind::Book, 26, 70, {}, 0xfff0e0}, {Kind::Apple, 40, 40, {0xd8322f, 0x8cc43c}},
                          {Kind::Mug, 44, 44}, {Kind::Onigiri, 50, 44, {0xfbfbf5}}, {Kind::Candle, 30, 60}};
// Books take three of the six entries, in three sizes from 24 by 80 to 32 by 100, so a shelf
// filled from this menu gets tops of uneven height.
const Menu kShelfBooks = {{Kind::Book, 28, 90, {}, 0xfff0e0}, {Kind::Book, 24, 80, {}, 0xfff0e0}, {Kind::Book, 32, 100, {}, 0xfff0e0},
                          {Kind::BookStack, 80, 50}, {Kind::PottedPlant, 60, 80, {0xc8663e, 0xe8e0d4}, 0x5f9e5a}, {Kind::Vase, 45, 80}};
const Menu kWallThings = {{Kind::Clock, 80, 80, {0xe8465f, 0x3f6fe0, 0xffb43a}}, {Kind::Frame, 120, 90, {0x2f2f35, 0xb07a50}, 0x9ccbe8, 0x7fb069, 2},
                          {Kind::Frame, 90, 120, {0x2f2f35, 0xb07a50}, 0xf5c9a8, 0xff8fb5, 2}};
// These are meant for open sky. The bird is anchored by its centre, while the balloon and kite
// keep the default anchor.
const Menu kSkyThings = {{Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}, {Kind::Balloon, 50, 100}, {Kind::Kite, 80, 130}};

// Desks in rows seen from the back of a room, each with a thing or two on it.
void DeskRows(Kit& k, double floorY, int rows, int cols, const Menu& onDesk) {
  // A count of zero rows or columns just leaves the loops unrun, so the divisions by rows and cols
  // are never reached with zero.
  for (int r = 0; r < rows; ++r) {
    // Depth runs up to 1 for the nearest row and sets the size. With two rows the back one gets
    // depth 0.5 and scale 0.825, so its desks are 165 wide and about 107 tall, while the front
    // ones are the full 200 by 130.
    const double depth = double(r + 1) / rows, s = 0.65 + 0.35 * depth;
    // y is the bottom edge of the desk, which is why dh is added last and taken off again wherever
    // the top is needed. With two rows the desk tops lie at floorY + 40 and half of (H - floorY -
    // 60) below that.
    const double dw = 200 * s, dh = 130 * s, y = floorY + 40 + r * (H - floorY - 60) / rows + dh;
    for (int col = 0; col < cols; ++col) {
      // Desks are centred in equal columns, at 1/8, 3/8, 5/8 and 7/8 of the width for four of
      // them, then nudged a little so the rows don't look ruled.
      const double x = (col + 0.5) / cols * W - dw / 2 + k.c.rng.Bell() * 20;
      // A desk whose place is already taken is left out rather than moved. The random nudge has
      // been drawn by then, but the colour and the things on top have not.
      if (!k.c.IsFree(Box::Of(x, y - dh, dw, dh), 0)) continue;
      k.c.Fixed(Kind::Table, x, y - dh, dw, dh, k.c.Jitter(Rgb::Hex(0xc9955f), 6));
      // The reserved box starts 14 below the desk top and reaches to its foot. The strip above
      // stays out of it, because the next call stands things at 2 below the top edge.
      k.c.Reserve(Box::Of(x, y - dh + 14, dw, dh - 14));
      // The ends are pulled in by 6 so that things don't stand on the very corners. The last
      // argument is 1 for the front row and 0 for the rows behind it.
      k.Surface(x + 6, x + dw - 6, y - dh + 2, onDesk, 1, r == rows - 1 ? 1 : 0);
    }
  }
}

// The blackboard is put up first and decides the rest of the wall: windows go to the side it
// leaves emptier, and the wall things are hung after both. Desks, people and litter come after the
// mark.
void Classroom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.5, 0.62) * H;
  k.Room(floorY, kWarmWalls, kWoodFloors);
  // The width is drawn before the position because the position is a share of the room left over,
  // W - bw. Keeping to 0.1 to 0.9 of it stops the board from touching either side wall.
  const double bw = c.rng.Uniform(480, 600), bx = c.rng.Uniform(0.1, 0.9) * (W - bw);
  c.Object(Kind::Blackboard, bx, c.rng.Uniform(70, 120), bw, floorY * 0.5, c.Jitter(Rgb::Hex(0x2f5a48), 6), Rgb::Hex(0x9c6b45));
  // This compares the centre of the board with the centre of the room: a board right of the middle
  // sends the windows to the left.
  const bool windowsLeft = bx > W / 2 - bw / 2;
  for (int i = 0; i < 2; ++i) {
    // The two layouts mirror each other. On the left the windows start at 30 and 220; on the right
    // at W - 200 and W - 390, so the outer one also ends 30 from the wall. Both ways 20 is left
    // between them.
    const double ww = 170, x = windowsLeft ? 30 + i * 190 : W - 200 - i * 190;
    // The board can be wide enough to reach under a window, so a window whose place is taken is
    // dropped. A classroom may therefore have two, one or none.
    if (c.IsFree(Box::Of(x, 60, ww, floorY - 140), 4)) k.WindowAt(x, 60, ww, floorY - 140);
  }
  k.Hang(kWallThings, Box{20, 20, W - 20, floorY - 40}, 2, 1);
  const int first = k.Mark();
  // Desks go in before people and scattered things, which makes the two regular rows the first to
  // claim the floor.
  DeskRows(k, floorY, 2, 4, kDeskThings);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 440);
  k.Scatter({{Kind::BookStack, 90, 60}, {Kind::Toy, 60, 60}, {Kind::Apple, 40, 40}}, floorY + 60, H - 10, floorY - 300, 6, 3);
  k.Finish(first);
}

// The view is built from the sky down: skyline, then the roof deck starting 70 to 130 below the
// horizon, then a fence along the deck's far edge. What stands on the roof follows the mark.
void Rooftop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Sunset, D::Dusk, D::Day, D::Night}, {S::Spring, S::Summer, S::Autumn}, 0.1);
  const double horizon = c.rng.Uniform(0.36, 0.5) * H;
  k.Sky(horizon, horizon + 40);
  k.City(horizon + 30, c.rng.Uniform(120, 200));
  const double deck = horizon + c.rng.Uniform(70, 130);
  k.Land(deck, 2);
  // The fence starts 90 above the deck line and is 110 tall, so its foot comes 20 down onto the
  // deck and no gap shows between the two.
  c.Fixed(Kind::Fence, 0, deck - 90, W, 110, Rgb::Hex(0xd8dce4));
  const int first = k.Mark();
  if (c.rng.Chance(0.7)) k.Place({Kind::VendingMachine, 150, 260, {0xe23d3d, 0x3d7fd9, 0xf5f0e6}}, Box{20, deck + 80, W - 20, deck + 100});
  k.Place({Kind::Bench, 260, 110, {0xb57946}}, Box{60, deck + 120, W - 60, deck + 220});
  k.People(c.rng.Int(1, 2), H - 40, H - 10, 380, 450);
  // The count is 10 plus the whole part of 6 * c.t: at c.t = 0.5 it asks for 13 things. They start
  // 120 below the deck line, clear of the fence.
  k.Scatter({{Kind::Onigiri, 60, 50, {0xfbfbf5}}, {Kind::Mug, 50, 50}, {Kind::BookStack, 90, 55}, {Kind::Cat, 90, 110, {0x3a3a48, 0xf2a65a}, 0xfff3e0},
             {Kind::PottedPlant, 80, 120, {0xc8663e}, 0x5f9e5a}},
            deck + 120, H - 10, horizon, 10 + int(6 * c.t), 4);
  k.Hang(kSkyThings, Box{40, 40, W - 40, horizon - 60}, 3, 1);
  k.Finish(first);
}

// Heights chain downwards from the horizon: the tracks begin 60 below it and are 150 deep, so our
// platform starts at horizon + 210. Moving one of these numbers moves all that stands below it.
void TrainPlatform(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.25);
  const double horizon = c.rng.Uniform(0.3, 0.5) * H;
  k.Sky(horizon, horizon + 40);
  k.FarHills(horizon, 90);
  // The far platform's houses and the tracks, then our platform; now and then a train waits
  // at it and hides the far side.
  const bool train = c.rng.Chance(0.5);
  // The mark has to come before the houses, as it tells SortByDepth where the far group starts.
  const int far = k.Mark();
  // With a train in the station no houses are placed at all, since it would cover them; the sort
  // that follows then has an empty group to work on.
  for (int i = 0; i < (train ? 0 : 3); ++i) k.Place({Kind::House, 200, 160}, Box{20, horizon + 50, W - 20, horizon + 60}, i == 2);
  c.SortByDepth(far);
  const double track = horizon + 60;
  c.Fixed(Kind::Road, 0, track, W, 150, Rgb::Hex(0x6a6470), Rgb::Hex(0x8a8478));
  if (train) {
    // The train may run off one side of the view. Its left edge lies between -0.3 W and 0.1 W, or
    // else its right edge lies between 0.9 W and 1.3 W, which is the same range mirrored. The
    // length must be drawn before the position, because the second case is measured back from it.
    const double th = c.rng.Uniform(220, 280), tw = c.rng.Uniform(0.7, 1.2) * W, tx = c.rng.Chance(0.5) ? c.rng.Uniform(-0.3, 0.1) * W : W - tw + c.rng.Uniform(-0.1, 0.3) * W;
    // The height is taken off to turn a bottom edge into a top: the wheels come to track + 130,
    // which is 20 short of the platform edge.
    c.Object(Kind::Train, tx, track + 130 - th, tw, th, k.Pick({0x3fbf7f, 0xff8a3d, 0x4d8bff, 0xe8465f}));
  }
  const double edge = track + 150;
  k.Land(edge, 2);
  const int first = k.Mark();
  // The yellow strip is drawn with the fence kind, 40 tall and starting 10 above the platform
  // edge, so it covers the seam between tracks and platform.
  c.Fixed(Kind::Fence, 0, edge - 10, W, 40, Rgb::Hex(0xffd23f));
  for (int i = 0; i < 2; ++i) k.Place({Kind::StreetLamp, 110, 320, {0x2f3a40}}, Box{30, edge + 90, W - 30, edge + 120});
  k.Place({Kind::Signpost, 130, 190, {0x3d7fd9, 0x2e9e5a}}, Box{30, edge + 100, W - 30, edge + 160});
  k.Place({Kind::VendingMachine, 140, 250, {0xe23d3d, 0x3d7fd9}}, Box{30, edge + 110, W - 30, edge + 150});
  k.Place({Kind::Bench, 250, 105, {0x3d7fd9, 0xb57946}}, Box{60, edge + 130, W - 60, edge + 200});
  k.People(c.rng.Int(1, 2), H - 40, H - 10, 380, 450);
  k.Scatter({{Kind::Umbrella, 70, 150}, {Kind::Bin, 70, 100, {0x3f7f5a, 0x3d7fd9}}, {Kind::Cat, 90, 110, {0x3a3a48, 0xf2a65a}, 0xfff3e0},
             {Kind::Onigiri, 60, 50, {0xfbfbf5}}, {Kind::Bicycle, 180, 110}},
            edge + 120, H - 10, horizon, 10 + int(5 * c.t), 4);
  k.Finish(first);
}

// The counter line is the measure for the whole picture. Banners, shelf and clock are placed above
// it, bowls stand on it, and stools and guests come in front.
void RamenShop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Night, D::Dusk, D::Day}, {S::Autumn, S::Winter, S::Summer}, 0);
  const double counterY = c.rng.Uniform(0.55, 0.68) * H;
  // The counter is 200 tall, so the room's floor line is put at counterY + 200 and meets the
  // counter's foot; change one and the other must follow.
  k.Room(counterY + 200, {0xd9b48a, 0xc9a070, 0xe8cfa8, 0x8a5a3c}, kWoodFloors, false, false);
  // Noren banners over the kitchen pass, shelves of bottles and jars behind the counter.
  const int banners = c.rng.Int(3, 5);
  // The row of banners is kept at least 30 from both sides. The widest case, five banners of 150,
  // takes 750 and leaves a start between 30 and W - 780.
  const double bw = c.rng.Uniform(110, 150), bx0 = c.rng.Uniform(30, W - banners * bw - 30);
  const Rgb noren = k.Pick({0x2e3a66, 0xd94f2b, 0x34506e, 0x7a2a2a});
  // The colour was drawn once before the loop so that the banners match, while the drop is drawn
  // for each so that the hems hang unevenly.
  for (int i = 0; i < banners; ++i) c.Object(Kind::Banner, bx0 + i * bw, 0, bw, c.rng.Uniform(170, 220), noren);
  k.ShelfWith(c.rng.Uniform(40, 300), counterY - 170, c.rng.Uniform(420, 560), {{Kind::Bottle, 34, 100, {0x4f8a5a, 0x9a5a30}, 0xf5ecd8}, {Kind::Jar, 50, 64}, {Kind::Bowl, 80, 50}, {Kind::Mug, 44, 44}}, 5 + int(2 * c.t), 1);
  k.Hang({{Kind::PaperLantern, 70, 90, kLantern, 0, 0, 1, Anchor::Centre}, {Kind::Clock, 80, 80}}, Box{20, 240, W - 20, counterY - 200}, 3, 1);
  c.Fixed(Kind::Counter, 0, counterY, W, 200, k.Pick({0x9c6b45, 0xb07a50, 0x7d5538}), Rgb::Hex(0xd9cfc0));
  // The counter front is reserved from 16 below its top to its foot: 16 + 184 = 200. The strip on
  // top is left out for the bowls and bottles, which stand at counterY + 4.
  c.Reserve(Box::Of(0, counterY + 16, W, 184));
  const int first = k.Mark();
  k.Surface(20, W - 20, counterY + 4, {{Kind::Bowl, 130, 90, {0xd94f2b, 0x2e3a66, 0xf5f0e6}}, {Kind::Bowl, 120, 84, {0xd94f2b, 0xffb43a}}, {Kind::Mug, 50, 50},
                                        {Kind::Bottle, 30, 90, {0x9a5a30}, 0xf5ecd8}, {Kind::Teapot, 100, 80}}, 5 + int(2 * c.t), 2);
  // A new layer is begun here because the stools are in front of the counter and overlap the front
  // just reserved.
  c.BeginLayer();
  // The x given is the left edge, so half of the stool's 110 is taken off to centre it in its
  // quarter of the counter before the random nudge.
  for (int i = 0; i < 4; ++i) k.PlaceAt({Kind::Stool, 110, 150}, (i + 0.5) / 4 * W - 55 + c.rng.Bell() * 30, H - 10);
  k.People(c.rng.Int(1, 2), H - 20, H - 5, 400, 450);
  k.Finish(first);
}

// The window is placed first and the bed goes to the other side of the room. The mark is taken
// before the bed, so the bed, its shelf and the wall things all belong to the group handed to
// Finish, unlike in the classroom.
void Bedroom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Night, D::Sunset}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double floorY = c.rng.Uniform(0.55, 0.7) * H;
  k.Room(floorY, {0xf6dce6, 0xdfe8f6, 0xe6f2dc, 0xf3e6cf, 0xe8dcf4}, kWoodFloors);
  const double ww = c.rng.Uniform(240, 320), wx = c.rng.Uniform(40, W - ww - 40);
  k.WindowAt(wx, 60, ww, ww * 1.1);
  // The test uses the window's left edge. If that is past the middle the bed starts 10 to 120 from
  // the left wall, otherwise it ends 10 to 120 from the right one.
  const double bedW = c.rng.Uniform(480, 560), bedX = wx > W / 2 ? c.rng.Uniform(10, 120) : W - bedW - c.rng.Uniform(10, 120);
  const int first = k.Mark();
  // The height is 0.45 of the width and is taken off floorY + 90, so the foot stays at floorY + 90
  // for any size. A bed 500 wide is 225 tall and starts at floorY - 135.
  c.Object(Kind::Bed, bedX, floorY + 90 - bedW * 0.45, bedW, bedW * 0.45, k.Bright(), k.Pick({0xb07a50, 0xf5f0e6, 0x9c6b45}));
  // This changes the item added last, so nothing may be added between the bed and this line. The
  // test looks at the left edge of the bed, not at its centre.
  c.scene.items.back().mirrored = bedX > W / 2;
  // The shelf follows the bed: it starts 40 in from the bed's left edge and is 0.7 as wide, so it
  // hangs above the bed on either side of the room.
  k.ShelfWith(bedX + 40, c.rng.Uniform(180, 260), bedW * 0.7, {{Kind::Toy, 60, 60}, {Kind::Book, 26, 80, {}, 0xfff0e0}, {Kind::PottedPlant, 60, 80, {0xe8e0d4}, 0x5f9e5a}, {Kind::Candle, 30, 60}, {Kind::Clock, 60, 60}}, 4 + int(2 * c.t), 1);
  k.Hang(kWallThings, Box{20, 20, W - 20, floorY - 160}, 2, 1);
  k.Place({Kind::Lamp, 100, 150}, Box{20, floorY + 40, W - 20, floorY + 80});
  k.People(1, H - 30, H - 5, 380, 440);
  k.Scatter({{Kind::Cushion, 100, 90, {}, 0, 0, 2, Anchor::Centre}, {Kind::Toy, 70, 70}, {Kind::BookStack, 90, 60}, {Kind::Cat, 90, 110, {0xf2a65a, 0xe8e0d8}, 0xfff3e0},
             {Kind::Mug, 50, 50}, {Kind::Rug, 200, 60}},
            floorY + 120, H - 10, floorY - 300, 8 + int(4 * c.t), 4);
  k.Finish(first);
}

// The wall is filled in order of need: windows, then the menu board if there is still room between
// them, then small hanging things. Below, two laid tables with a chair each come before the
// guests.
void Cafe(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.3);
  const double floorY = c.rng.Uniform(0.6, 0.72) * H;
  k.Room(floorY, {0xe6d2b8, 0xd8e4dc, 0xf0e2d0, 0x6d5a4c}, kWoodFloors);
  for (int i = 0; i < 2; ++i) {
    // The first window is kept near the left wall and the second starts at least 60 right of the
    // middle, with 30 left at the far wall. The width is drawn first because the right-hand limit
    // depends on it.
    const double ww = c.rng.Uniform(220, 280), wx = i == 0 ? c.rng.Uniform(30, 200) : c.rng.Uniform(W / 2 + 60, W - ww - 30);
    if (c.IsFree(Box::Of(wx, 50, ww, floorY - 200), 4)) k.WindowAt(wx, 50, ww, floorY - 200);
  }
  // The range is for the centre of the board, which stays in the middle third or so of the wall;
  // half its width is then taken off to get the left edge.
  const double bw = 200, bx = c.rng.Uniform(W * 0.35, W * 0.65) - bw / 2;
  if (c.IsFree(Box::Of(bx, 80, bw, 240), 4)) c.Object(Kind::Blackboard, bx, 80, bw, 240, c.Jitter(Rgb::Hex(0x2a2a2e), 6), Rgb::Hex(0x9c6b45));
  k.Hang({{Kind::PaperLantern, 60, 70, {0xfff2d0, 0xffd23f}, 0, 0, 1, Anchor::Centre}, {Kind::Plate, 70, 70, {}, 0, 0, 1, Anchor::Centre}}, Box{20, 20, W - 20, floorY - 170}, 3, 1);
  const int first = k.Mark();
  for (int t = 0; t < 2; ++t) {
    // Each table keeps to its own half with 20 to spare on either side of the middle, so the two
    // are at least 40 apart and need no check against each other.
    const double tw = c.rng.Uniform(260, 320), tx = t == 0 ? c.rng.Uniform(20, W / 2 - tw - 20) : c.rng.Uniform(W / 2 + 20, W - tw - 20);
    const double ty = floorY + c.rng.Uniform(60, 140);
    c.Fixed(Kind::Table, tx, ty - 130, tw, 130, k.Pick({0xf5f0e6, 0xb07a50}));
    c.Reserve(Box::Of(tx, ty - 116, tw, 116));
    // The cast drops the fraction, so the third thing on the table appears only once c.t reaches
    // 1.
    k.Surface(tx + 8, tx + tw - 8, ty - 128, {{Kind::Mug, 56, 56}, {Kind::Teapot, 100, 80}, {Kind::Plate, 70, 30}, {Kind::Vase, 44, 80}, {Kind::Candle, 30, 60}}, 2 + int(c.t), 1);
    // Chairs go on the outer sides. The left one, 110 wide, starts 90 before the table and the
    // right one starts 20 before its end, so both tuck 20 behind or in front of it. Their feet are
    // 20 lower than the table's.
    k.PlaceAt({Kind::Chair, 110, 190}, t == 0 ? tx - 90 : tx + tw - 20, ty + 20);
  }
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 440);
  k.Scatter({{Kind::PottedPlant, 110, 170, {0xc8663e, 0x3d3d45}, 0x5f9e5a, 0, 3}, {Kind::Cat, 90, 110, {0xf2a65a, 0x3a3a48}, 0xfff3e0}, {Kind::Umbrella, 60, 130}},
            floorY + 150, H - 10, floorY - 300, 4 + int(3 * c.t), 3);
  k.Finish(first);
}


// Two scenes share this menu, the river bank and the lighthouse cliff, so it holds only what suits
// open ground in either. The butterfly is anchored by its centre, the others by the default.
const Menu kGroundLife = {{Kind::Flower, 70, 110, {0xff6f91, 0xffd23f, 0xffffff}, 0xffd23f, 0x4caf50},
                          {Kind::Rock, 90, 60, kStone},
                          {Kind::GrassTuft, 70, 55, {0x5fbf4a}},
                          {Kind::Cat, 90, 110, {0x3a3a48, 0xf2a65a, 0xe8e0d8}, 0xfff3e0},
                          {Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}};
const Menu kHarbour = {{Kind::Barrel, 80, 100, {0x9c6b45, 0x7d5538}}, {Kind::Crate, 110, 90, {0x3d8fd8, 0xe86a5a, 0xf5c060}, 0x9c6b45},
                       {Kind::Fish, 90, 50, {0xff7a3d, 0x5a86b0}, 0xffd0a0}, {Kind::Cat, 90, 110, {0xf2a65a, 0xe8e0d8}, 0xfff3e0},
                       {Kind::Bird, 70, 40, {0xf8f8ff}, 0, 0, 1}};

// House fronts are lined up wall to wall along the far side of the street, each with an awning and
// perhaps a banner. Lanterns are strung over them, and the street in front is filled last.
void ShoppingArcade(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double street = c.rng.Uniform(0.6, 0.72) * H;
  k.Sky(200, street);
  double x = c.rng.Uniform(-60, 0);
  // The row starts up to 60 outside the view and stops once a front reaches the right edge, so
  // there are no gaps at the ends. The loop ends because a front is never narrower than 260.
  while (x < W) {
    const double bw = c.rng.Uniform(260, 340), bh = c.rng.Uniform(0.45, 0.6) * H;
    c.Fixed(Kind::Building, x, street - bh, bw, bh, c.Jitter(k.Pick({0xe8c9a0, 0xc9dbe0, 0xe6b8a8, 0xf0e2b8, 0xd0c4d8}), 6), Rgb::Hex(0xf5f0e8), k.Bright().Darker(0.1));
    // A strip 120 wide and 180 tall is kept at 0.68 of the front's width, measured from the street
    // line up. For a front 300 wide at x it runs from x + 144 to x + 264.
    c.Reserve(Box::Of(x + bw * 0.68 - 60, street - 180, 120, 180));
    c.Object(Kind::Awning, x + bw * 0.06, street - 240, bw * 0.5, 90, k.Bright(), Rgb::Hex(0xf5f0e8));
    if (c.rng.Chance(0.6)) c.Object(Kind::Banner, x + bw * 0.62, street - bh + 40, 70, 160, k.Bright());
    x += bw;
  }
  c.Fixed(Kind::LanternString, 0, c.rng.Uniform(10, 120), W, 140, Rgb::Hex(0xff5a5a), Rgb::Hex(0xfff0c0));
  k.Land(street, 2);
  const int first = k.Mark();
  // The street things start a new layer, since they stand before the house fronts and the boxes
  // reserved there.
  c.BeginLayer();
  k.Scatter({{Kind::Bicycle, 190, 115}, {Kind::Bin, 70, 100, {0x3f7f5a}}, {Kind::VendingMachine, 130, 230, {0xe23d3d, 0x3d7fd9}},
             {Kind::PottedPlant, 90, 140, {0xc8663e}, 0x5f9e5a}, {Kind::Umbrella, 70, 150}, {Kind::Cat, 90, 110, {0xf2a65a}, 0xfff3e0}},
            street + 20, H - 10, street - 300, 9 + int(5 * c.t), 4);
  k.People(c.rng.Int(1, 3), H - 40, H - 5, 340, 430);
  k.Finish(first);
}

// The river is a band between r0 and r1, and both banks are measured from it. Pines and a house
// stay above r0, boats and fish lie between the two lines, and flowers begin below r1.
void SummerRiver(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Summer, S::Spring, S::Autumn}, 0.1);
  const double horizon = k.Open(0.3, 0.45, Kit::kMountains);
  // The near bank is drawn as a distance from the far one, so the river is at least 130 wide. That
  // leaves a strip of at least 75 for the boats, which go from r0 + 50 to r1 - 5.
  const double r0 = horizon + c.rng.Uniform(90, 200), r1 = r0 + c.rng.Uniform(130, 200);
  k.SeaBand(r0, r1, true);
  const int far = k.Mark();
  for (int i = 0; i < 4; ++i) k.Place({Kind::PineTree, 110, 190, {0x2f8f5b}, 0x7a4a3a}, Box{10, horizon + 40, W - 10, r0 + 10}, i == 3);
  k.Place({Kind::House, 200, 160}, Box{20, horizon + 60, W - 20, r0});
  // Trees and house were placed in separate passes, so they are sorted together here; otherwise
  // the house would come after the trees whatever their distance.
  c.SortByDepth(far);
  k.Scatter({{Kind::Boat, 130, 110}, {Kind::Fish, 80, 45, {0xff7a3d, 0xffd23f}, 0xffd0a0}, {Kind::Rock, 110, 60, kStone}}, r0 + 50, r1 - 5, horizon, 5, 3);
  const int first = k.Mark();
  k.People(c.rng.Int(1, 2), H - 40, H - 10, 380, 450);
  k.Scatter(kGroundLife, r1 + 40, H - 10, horizon, 10 + int(6 * c.t), 4);
  k.Scatter({{Kind::Sunflower, 100, 230, {0xffc928}, 0x7a4a22, 0x3f9e4d}}, r1 + 60, r1 + 160, horizon, 4, 4);
  k.Finish(first);
}

// Winter is the only season offered. Houses and pines share the ground beyond the horizon line and
// are sorted as one group, so pines can come both behind and before a house; snowmen and people
// are kept for the foreground.
void SnowyVillage(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Dusk, D::Night}, {S::Winter}, 0.7);
  const double horizon = k.Open(0.38, 0.55, c.rng.Chance(0.5) ? Kit::kMountains : Kit::kHills);
  const int far = k.Mark();
  for (int i = 0; i < 3; ++i) k.Place({Kind::House, 230, 180}, Box{20, horizon + 60, W - 20, horizon + 140}, i == 2);
  for (int i = 0; i < 5; ++i) k.Place({Kind::PineTree, 120, 200, {0x2f7f5b, 0x3a8a6a}, 0x7a4a3a}, Box{10, horizon + 40, W - 10, horizon + 160}, i == 4);
  c.SortByDepth(far);
  const int first = k.Mark();
  // The snowmen start 220 below the horizon, past the last house at 140 and the last pine at 160.
  for (int i = 0; i < 2; ++i) k.Place({Kind::Snowman, 130, 200}, Box{40, horizon + 220, W - 40, H - 40}, i == 1);
  k.People(c.rng.Int(1, 2), H - 40, H - 10, 380, 450);
  k.Scatter({{Kind::StoneLantern, 80, 150, {0xa6a9b5}}, {Kind::PaperLantern, 60, 80, kLantern}, {Kind::Rock, 90, 55, kStone},
             {Kind::Bird, 60, 35, {0xe8465f, 0x8a6a50}, 0, 0, 1}, {Kind::Cat, 90, 110, {0x3a3a48}, 0xfff3e0}},
            horizon + 200, H - 10, horizon, 10 + int(5 * c.t), 4);
  k.Finish(first);
}

// This is built like the shopping arcade, with dark fronts that touch and run past both edges, but
// it spends its detail on light: two strings of lanterns and a number of loose ones between the
// houses.
void LanternStreet(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Night, D::Dusk}, {S::Summer, S::Autumn, S::Winter}, 0.15);
  const double street = c.rng.Uniform(0.55, 0.7) * H;
  k.Sky(street - 300, street);
  double x = c.rng.Uniform(-80, 0);
  while (x < W) {
    const double bw = c.rng.Uniform(240, 360), bh = c.rng.Uniform(0.4, 0.62) * H;
    c.Fixed(Kind::Building, x, street - bh, bw, bh, c.Jitter(k.Pick({0x6a4a3c, 0x5a4a5c, 0x7a5a44}), 6), Rgb::Hex(0xffd88a), Rgb::Hex(0x3a2a30));
    c.Reserve(Box::Of(x + bw * 0.68 - 60, street - 180, 120, 180));
    x += bw;
  }
  // For the first string i is 0, so it is always at 20, though the random number is still drawn.
  // The second comes 120 to 220 lower.
  for (int i = 0; i < 2; ++i) c.Fixed(Kind::LanternString, 0, 20 + i * c.rng.Uniform(120, 220), W, 140, k.Pick(kLantern), Rgb::Hex(0xfff0c0));
  // The lanterns below are hung from 180 to street - 80, and this box from 170 to street - 70
  // surrounds that with 10 to spare. It must be added before the Hang call, and the two ranges
  // should be changed together.
  c.scene.AddFooting(kSky, Box{0, 170, W, street - 70});  // strung across the street
  k.Hang({{Kind::PaperLantern, 70, 90, kLantern, 0, 0, 1, Anchor::Centre}}, Box{20, 180, W - 20, street - 80}, 6 + int(3 * c.t), 2);
  k.Land(street, 2);
  const int first = k.Mark();
  c.BeginLayer();
  k.Scatter({{Kind::Stall, 260, 240, kRed, 0xb07a4f}, {Kind::Umbrella, 70, 150}, {Kind::Cat, 90, 110, {0x3a3a48, 0xf2a65a}, 0xfff3e0},
             {Kind::Balloon, 50, 100}, {Kind::Fish, 80, 45, {0xff7a3d}, 0xffd0a0}},
            street + 30, H - 10, street - 300, 8 + int(4 * c.t), 4);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 440);
  k.Finish(first);
}

// The tank is built in layers from back to front: dark wall, water, sand, fish, then rocks and
// shells. The floor of the hall and the visitors come last.
void Aquarium(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day}, {S::Summer}, 0);
  const double floorY = c.rng.Uniform(0.68, 0.8) * H;
  c.Fixed(Kind::Wall, 0, 0, W, floorY, Rgb::Hex(0x1a2a4a), Rgb::Hex(0x10182e), {}, 0);
  // The left and right margins are drawn separately, so the tank is rarely centred. Its height is
  // worked out so that the bottom is always 60 above the floor line, wherever the top was drawn.
  const double tx = c.rng.Uniform(20, 120), tw = W - tx - c.rng.Uniform(20, 120), ty = c.rng.Uniform(30, 80), th = floorY - ty - 60;
  c.Fixed(Kind::Sea, tx, ty, tw, th, c.Jitter(Rgb::Hex(0x2a8ad8), 10), c.Jitter(Rgb::Hex(0x1a4a8a), 8), {}, 0);
  c.Fixed(Kind::Ground, tx, ty + th - 70, tw, 70, Rgb::Hex(0xe9d8a8), Rgb::Hex(0xc9b088), {}, 1);
  // Fish keep 30 from the sides and 40 from the top. The bottom limit is 90 above the tank's foot,
  // and the sand is 70 deep, so their centres stay 20 clear of it.
  const Box water{tx + 30, ty + 40, tx + tw - 30, ty + th - 90};
  k.Hang({{Kind::Fish, 110, 60, {0xff7a3d, 0xffd23f, 0x4dd0ff, 0xff5e78, 0xb068ff}, 0xfff0d0, 0, 1, Anchor::Centre}}, water, 9 + int(4 * c.t), 3);
  // The things on the bottom stand 20 above the tank's foot, which is 50 down into the sand, so
  // they look set in it.
  k.Surface(tx + 20, tx + tw - 20, ty + th - 20, {{Kind::Rock, 110, 70, {0x8a7aa0, 0x9aa0ae}}, {Kind::Shell, 60, 50, {0xffb3a7, 0xfff0e0}},
                                                   {Kind::Star, 60, 60, {0xff8a4a, 0xff5e78}}, {Kind::GrassTuft, 70, 90, {0x3fbf7f, 0x2ec4c4}}}, 6, 2);
  c.Fixed(Kind::Floor, 0, floorY, W, H - floorY, Rgb::Hex(0x3a4260), Rgb::Hex(0x2a3048));
  const int first = k.Mark();
  k.People(c.rng.Int(1, 3), H - 30, H - 5, 380, 460);
  k.Finish(first);
}

// The big wheel is the landmark and goes in before everything else on the ground. Stalls stand in
// a row below it, then come visitors and small things, and balloons and birds fill what is left of
// the sky.
void AmusementPark(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset, D::Dusk, D::Night}, {S::Spring, S::Summer, S::Autumn}, 0.05);
  const double horizon = k.Open(0.5, 0.62, Kit::kCity, 2);
  // The wheel may stick out by up to 60 on either side of the view.
  const double fw = c.rng.Uniform(420, 560), fx = c.rng.Uniform(-60, W - fw + 60);
  // The height is 1.05 of the width and is taken off the base line, so the foot stays at horizon +
  // 60 for any size.
  c.Fixed(Kind::FerrisWheel, fx, horizon + 60 - fw * 1.05, fw, fw * 1.05, k.Bright());
  // The reserved box leaves out the wheel's empty corners and its foot. A wheel 500 wide is 525
  // tall and reserves 400 by 450 from the top, so the lowest 75 stay open.
  c.Reserve(Box::Of(fx + fw * 0.1, horizon + 60 - fw * 1.05, fw * 0.8, fw * 0.9));
  const int first = k.Mark();
  for (int i = 0; i < 2; ++i) k.Place({Kind::Stall, 270, 250, {}, 0xb07a4f}, Box{20, horizon + 130, W - 20, horizon + 170});
  k.People(c.rng.Int(1, 2), H - 40, H - 10, 380, 450);
  k.Scatter({{Kind::Balloon, 55, 110}, {Kind::Balloon, 50, 100}, {Kind::Bench, 240, 100, {0xb57946}}, {Kind::Bin, 70, 100, {0x3f7f5a}},
             {Kind::Onigiri, 60, 50, {0xfbfbf5}}, {Kind::PottedPlant, 90, 140, {0xc8663e}, 0x5f9e5a}},
            horizon + 200, H - 10, horizon, 11 + int(5 * c.t), 4);
  k.Hang({{Kind::Balloon, 50, 100}, {Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, Box{30, 40, W - 30, horizon - 80}, 3, 1);
  k.Finish(first);
}

// Shelves are fitted around the window, not the other way round: the window is put in first, and
// columns of shelves that would meet it are left out or cut short.
void Library(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset, D::Night}, {S::Autumn, S::Winter, S::Spring}, 0.2);
  const double floorY = c.rng.Uniform(0.62, 0.76) * H;
  k.Room(floorY, {0xe8dcc4, 0xd8c8a8, 0xc8d8d0}, kWoodFloors);
  const int cases = c.rng.Int(2, 3);
  const double ww = c.rng.Uniform(200, 260), wx = c.rng.Uniform(40, W - ww - 40);
  k.WindowAt(wx, 50, ww, floorY - 200);
  // There is one more column than cases says, three or four in all, as some may be lost to the
  // window.
  for (int i = 0; i < cases + 1; ++i) {
    // A column takes 0.85 of its slot and starts 0.05 into it, which leaves a tenth of a slot free
    // at the right-hand end. With three columns a slot is W / 3.
    const double sx = (i + 0.05) / (cases + 1) * W, sw = W / (cases + 1) * 0.85;
    // The window starts at 50, so this thin strip from 60 to 80 is enough to find out whether the
    // column would run into it.
    if (!c.IsFree(Box::Of(sx, 60, sw, 20), 0)) continue;
    for (int row = 0; row < 3; ++row) {
      // Rows are a third of floorY - 200 apart. If floorY were 500 the shelves would be at 150,
      // 250 and 350.
      const double y = 150 + row * (floorY - 200) / 3;
      // The 100 above the board is where the books will stand. If that is taken the column ends
      // here, so no shelf is hung below a gap.
      if (!c.IsFree(Box::Of(sx, y - 100, sw, 100), 0)) break;
      k.ShelfWith(sx, y, sw, kShelfBooks, 4 + int(2 * c.t), row == 1 ? 1 : 0);
    }
  }
  const int first = k.Mark();
  const double tw = c.rng.Uniform(440, 560), tx = c.rng.Uniform(40, W - tw - 40), ty = floorY + c.rng.Uniform(60, 120);
  c.Fixed(Kind::Table, tx, ty - 140, tw, 140, Rgb::Hex(0x9c6b45));
  c.Reserve(Box::Of(tx, ty - 126, tw, 126));
  k.Surface(tx + 10, tx + tw - 10, ty - 138, {{Kind::Lamp, 90, 130, {0x3f8f5a, 0xd9a441}}, {Kind::BookStack, 100, 60}, {Kind::Book, 30, 80, {}, 0xfff0e0}, {Kind::Mug, 50, 50}}, 3 + int(c.t), 1);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 440);
  k.Scatter({{Kind::BookStack, 100, 60}, {Kind::Cat, 90, 110, {0x3a3a48}, 0xfff3e0}, {Kind::PottedPlant, 100, 160, {0xc8663e}, 0x5f9e5a}}, floorY + 100, H - 10, floorY - 300, 4, 3);
  k.Finish(first);
}

// The water lies between the horizon and the quay. Boats are scattered over it first, and the
// planks of the quay are laid afterwards.
void FishingHarbour(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Morning, D::Day, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double horizon = c.rng.Uniform(0.3, 0.45) * H;
  k.Sky(horizon, horizon + 10);
  const double quay = horizon + c.rng.Uniform(200, 320);
  // The sea is drawn 20 further down than the quay line, and the quay added later covers the
  // overlap, so no seam shows.
  k.SeaBand(horizon, quay + 20);
  // The tower is 80 wide, so x = 60 and x = W - 140 leave the same 60 at either side. Its foot is
  // 20 below the horizon, in the water's edge.
  if (c.rng.Chance(0.6)) c.Object(Kind::Lighthouse, c.rng.Chance(0.5) ? 60 : W - 140, horizon - 170, 80, 190, c.Jitter(Rgb::Hex(0xe23d3d), 8));
  for (int i = 0; i < 4; ++i) {
    // The width is scaled by Small before it is used, and the height follows from the scaled
    // width, so a small boat keeps its shape.
    const double bw = c.rng.Uniform(150, 200) * c.Small();
    c.Scatter(Kind::Boat, Box{30, horizon + 30, W - 30, quay}, bw, bw * 0.9, k.Bright(), Rgb::Hex(0x8a5a3c), {}, 0, i == 3);
  }
  c.Fixed(Kind::Floor, 0, quay, W, H - quay, Rgb::Hex(0x9c7a58), Rgb::Hex(0x5a4a38));
  const int first = k.Mark();
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 450);
  k.Scatter(kHarbour, quay + 60, H - 10, horizon, 11 + int(5 * c.t), 4);
  k.Finish(first);
}

// The steps run from the hillside down to the bottom of the view, with the gate at their head and
// a tree on each side. Lanterns and stones are scattered after the middle of the steps has been
// reserved.
void ShrineSteps(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double horizon = c.rng.Uniform(0.3, 0.42) * H;
  k.Sky(horizon, horizon + 40);
  k.FarHills(horizon + 40, 120);
  k.Land(horizon + 30);
  const double sw = c.rng.Uniform(420, 560), sx = W / 2 - sw / 2 + c.rng.Bell() * 160;
  c.Fixed(Kind::Stairs, sx, horizon + 100, sw, H - horizon - 100, k.Pick({0xb8b0a4, 0xa8a294}), Rgb::Hex(0xe8e0d4));
  const double gw = sw * 0.55;
  // The gate is 0.55 of the steps' width and shares their centre. For steps 500 wide it is 275 by
  // 220 and starts 112.5 in from their left edge; its feet come 10 below the top step.
  c.Fixed(Kind::Torii, sx + sw / 2 - gw / 2, horizon + 110 - gw * 0.8, gw, gw * 0.8, c.Jitter(Rgb::Hex(0xe0452f), 6));
  // The middle 0.8 of the steps is reserved along their whole length. A tenth on either side stays
  // open.
  c.Reserve(Box::Of(sx + sw * 0.1, horizon + 100, sw * 0.8, H - horizon - 100));
  const int first = k.Mark();
  for (int s = 0; s < 2; ++s) {
    const double tw = c.rng.Uniform(260, 340);
    // Fixed returns the index of the new item, which the mirroring needs. The left tree ends 10
    // before the steps and the right one starts 10 after them; both stand at horizon + 260
    // whatever their size. Spring is the one season that gets blossom trees.
    const int t = c.Fixed(k.look.season == S::Spring ? Kind::BlossomTree : Kind::Tree, s == 0 ? sx - tw - 10 : sx + sw + 10, horizon + 260 - tw * 1.1, tw, tw * 1.1,
                          k.look.season == S::Spring ? Rgb::Hex(0xffb7cf) : k.Foliage(), Rgb::Hex(0x6a4434), Rgb::Hex(0xffe0ea));
    c.scene.items[size_t(t)].mirrored = s == 1;
  }
  k.Scatter({{Kind::StoneLantern, 80, 150, {0xa6a9b5}}, {Kind::PaperLantern, 60, 80, kLantern}, {Kind::Rock, 90, 55, kStone}, {Kind::Bush, 130, 90, {0x4f8f45}, 0xfff0f0, 0, 2},
             {Kind::Mushroom, 60, 60, {0xe84a4a}}},
            horizon + 300, H - 10, horizon, 11 + int(5 * c.t), 4);
  k.People(1, H - 30, H - 5, 400, 460);
  k.Finish(first);
}

// The pool is sunk into the ground between a fence at the back and the bathers' things in front.
// Rocks are set along its far rim, and the scattered things begin 20 below its near edge.
void HotSpring(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Dusk, D::Night, D::Morning, D::Day}, {S::Winter, S::Autumn, S::Spring}, 0.4);
  const double horizon = k.Open(0.28, 0.4, Kit::kMountains);
  const int far = k.Mark();
  for (int i = 0; i < 5; ++i) k.Place({Kind::PineTree, 120, 210, {0x2f7f5b}, 0x7a4a3a}, Box{10, horizon + 50, W - 10, horizon + 150}, i == 4);
  c.SortByDepth(far);
  c.Fixed(Kind::Fence, 0, horizon + 110, W, 90, Rgb::Hex(0xc9a070));
  const double py = horizon + c.rng.Uniform(230, 320), ph = c.rng.Uniform(200, 280);
  // The right margin has the same range as the left, -100 to 200, but is drawn on its own. A
  // negative one takes the pool out of the view on that side.
  const double px = c.rng.Uniform(-100, 200), pw = W - px - c.rng.Uniform(-100, 200);
  c.Fixed(Kind::Sea, px, py, pw, ph, Rgb::Hex(0x7fd0d8), Rgb::Hex(0xa8e4e0), {}, 0);
  const int first = k.Mark();
  k.Surface(px + 10, px + pw - 10, py + 20, {{Kind::Rock, 140, 80, kStone}, {Kind::Rock, 110, 70, kStone}}, 5, 1, kGround);
  k.Scatter({{Kind::Rock, 120, 70, kStone}, {Kind::Bowl, 90, 60, {0xd94f2b}}, {Kind::Teapot, 100, 80}, {Kind::Bird, 60, 40, {0xe8465f}, 0, 0, 1},
             {Kind::StoneLantern, 80, 150, {0xa6a9b5}}, {Kind::Cat, 90, 110, {0xf2a65a}, 0xfff3e0}},
            py + ph + 20, H - 10, horizon, 9 + int(5 * c.t), 4);
  k.People(1, py + ph - 20, py + ph + 60, 360, 420);
  k.Finish(first);
}

// The chosen view sets both the horizon and the distance from there to the shore, and everything
// else follows from those two lines.
void FireworksBay(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Night}, {S::Summer}, 0);
  // Seen from the beach, from the hill above the bay (a wide sea, grass underfoot) or from the
  // water's edge with the whole sky lit up.
  const int view = c.rng.Int(0, 2);
  // View 1 has the highest horizon and so the least sky; view 2 has the lowest, which gives the
  // fireworks most of the picture.
  const double horizon = (view == 0 ? c.rng.Uniform(0.42, 0.56) : view == 1 ? c.rng.Uniform(0.3, 0.36) : c.rng.Uniform(0.64, 0.72)) * H;
  k.Sky(horizon, horizon + 10, false);
  // The stars end at the horizon, so none of them fall on the water.
  c.Fixed(Kind::StarField, 0, 0, W, horizon, Rgb::Hex(0xfff6c8), {}, {}, 0);
  // The fireworks are hung before the town is built, which puts the skyline in front of them.
  // Their centres stay at least 80 above the horizon.
  k.Hang({{Kind::Firework, 190, 190, {0xff5e78, 0xffc93c, 0x4dd0ff, 0xb068ff, 0x3fbf7f}, 0, 0, 1, Anchor::Centre}}, Box{30, 30, W - 30, horizon - 80}, 5, 2);
  k.City(horizon + 5, c.rng.Uniform(80, 140));
  // The depth of the sea goes with the view: 300 to 380 from the hill, where it is the main thing
  // to see, and 110 to 140 in view 2. Even then the boats, from 90 below the horizon, have a strip
  // of 20 or more.
  const double shore = horizon + (view == 1 ? c.rng.Uniform(300, 380) : view == 2 ? c.rng.Uniform(110, 140) : c.rng.Uniform(150, 240));
  k.SeaBand(horizon, shore + 20, true);
  for (int i = 0; i < (view == 1 ? 5 : 3); ++i)
    k.Place({Kind::Boat, 140, 120, {0xff5e78, 0xfff2d0}, 0x8a5a3c}, Box{30, horizon + 90, W - 30, shore}, i == 2);
  k.Land(shore, view == 1 ? 0 : 1);
  const int first = k.Mark();
  k.People(c.rng.Int(1, 3), H - 30, H - 5, 380, 440);
  k.Scatter({{Kind::PaperLantern, 60, 80, kLantern}, {Kind::Fish, 80, 45, {0xff7a3d}, 0xffd0a0}, {Kind::Onigiri, 60, 50, {0xfbfbf5}},
             {Kind::Balloon, 50, 100}, {Kind::Umbrella, 70, 150}},
            shore + 80, H - 10, horizon, 9 + int(5 * c.t), 4);
  k.Finish(first);
}

// Water is laid over the whole width first and the two banks are put on top, so the canal is what
// they leave open. Trees, benches and lamps keep to the banks, and boats, fish and petals to the
// water.
void BlossomCanal(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring}, 0.15);
  const double horizon = c.rng.Uniform(0.3, 0.42) * H;
  k.Sky(horizon, horizon + 40);
  k.City(horizon + 20, c.rng.Uniform(60, 120));
  k.Land(horizon + 10, 2);
  const double cx = c.rng.Uniform(0.35, 0.65) * W, top = horizon + 20;
  // The banks stop 200 outside these two lines, so the open water is left - 200 to right + 200,
  // between 560 and 680 wide unless the left bank is held at its least width.
  const double left = cx - c.rng.Uniform(80, 140), right = cx + c.rng.Uniform(80, 140);
  c.Fixed(Kind::Sea, 0, top + 80, W, H - top - 80, Rgb::Hex(0x5fa8d8), Rgb::Hex(0x8fd0e0), {}, 0);
  // At least 40 of the left bank is kept: if left were 180 the sum would give -20, and the bank
  // would have no width at all.
  c.Fixed(Kind::Ground, 0, top, std::max(40.0, left - 200), H - top, Rgb::Hex(0xc9c2b6), Rgb::Hex(0xa8a094), {}, 1);
  c.Fixed(Kind::Ground, right + 200, top, W - right - 200, H - top, Rgb::Hex(0xc9c2b6), Rgb::Hex(0xa8a094), {}, 1);
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 2; ++i) {
      // The first tree on a side is far away, drawn at 0.7 of the size with its foot at top + 40;
      // the second is full size and 200 lower. On the left the position is held at -120 or more,
      // so a large tree is not pushed out of sight.
      const double tw = c.rng.Uniform(260, 360) * (i ? 1.0 : 0.7), x = s == 0 ? std::max(-120.0, left - 200 - tw * (0.6 + 0.3 * i)) : right + 200 - tw * 0.3 + i * tw * 0.4;
      c.Fixed(Kind::BlossomTree, x, top + 40 + i * 200 - tw, tw, tw, c.Jitter(Rgb::Hex(0xffb7cf), 8), Rgb::Hex(0x7a4a3a), Rgb::Hex(0xffe0ea));
    }
  const int first = k.Mark();
  // Boats keep 50 inside either bank, as the banks start 200 from the lines and the boats stop at
  // 150.
  for (int i = 0; i < 2; ++i) k.Place({Kind::Boat, 180, 150, {}, 0x8a5a3c}, Box{left - 150, top + 300, right + 150, H - 60}, i == 1);
  k.Scatter({{Kind::Blossom, 50, 50, {0xff8fb5, 0xffc2d6}, 0xffe14d, 0, 1, Anchor::Centre}, {Kind::Fish, 80, 45, {0xff7a3d}, 0xffd0a0}}, top + 160, H - 20, horizon, 7, 3, left - 150, right + 150);
  k.Scatter({{Kind::StreetLamp, 100, 300, {0x2f3a40}}, {Kind::Bench, 200, 90, {0xb57946}}, {Kind::Cat, 90, 110, {0xf2a65a}, 0xfff3e0}, {Kind::Bicycle, 180, 110}},
            top + 200, H - 10, horizon, 6 + int(3 * c.t), 4, 10, left - 190);
  k.Scatter({{Kind::PottedPlant, 90, 140, {0xc8663e}, 0x5f9e5a}, {Kind::Bench, 200, 90, {0xb57946}}, {Kind::Umbrella, 70, 150}}, top + 200, H - 10, horizon, 5, 4, right + 190, W - 10);
  k.People(1, H - 30, H - 5, 380, 440);
  // The petals cover the whole view and are added after the people, so they fall in front of them
  // too.
  c.Fixed(Kind::PetalRain, 0, 0, W, H, Rgb::Hex(0xffc2d6), {}, {}, 1);
  k.Finish(first);
}

// Two long shelves of goods fill the wall and a counter crosses the view. The room's floor line is
// set 220 below the counter top because the counter is that tall.
void Bakery(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Morning, D::Day}, {S::Spring, S::Autumn, S::Winter}, 0.2);
  const double counterY = c.rng.Uniform(0.55, 0.68) * H;
  k.Room(counterY + 220, {0xf6e6cc, 0xf3dcd4, 0xe9e4dc, 0xf5ead0}, kWoodFloors, false, false);
  for (int row = 0; row < 2; ++row)
    k.ShelfWith(c.rng.Uniform(20, 120), 140 + row * (counterY - 200) / 2, c.rng.Uniform(700, 1000),
                {{Kind::Crate, 110, 80, {0xd9943a, 0xc07030, 0xf0c070}, 0x9c6b45}, {Kind::Jar, 50, 64, {}, 0xe8c060}, {Kind::Bowl, 90, 60, {0xf5f0e6}}, {Kind::Plate, 80, 30}},
                4 + int(2 * c.t), 1);
  c.Fixed(Kind::Counter, 0, counterY, W, 220, k.Pick({0xf5f0e6, 0xd9a441, 0x7fb0a0}), Rgb::Hex(0xe8dcc8));
  c.Reserve(Box::Of(0, counterY + 16, W, 204));
  const int first = k.Mark();
  k.Surface(20, W - 20, counterY + 4, {{Kind::Crate, 130, 90, {0xd9943a, 0xc07030, 0xf0c070}, 0xb07a50}, {Kind::Teapot, 100, 80}, {Kind::Mug, 50, 50},
                                        {Kind::FruitBowl, 130, 80}, {Kind::Vase, 50, 100}, {Kind::Candle, 30, 60}}, 5 + int(2 * c.t), 2);
  k.People(1, counterY + 60, counterY + 90, 360, 400);
  k.Hang({{Kind::Clock, 80, 80}, {Kind::Banner, 110, 150}}, Box{20, 10, W - 20, 120}, 2, 1);
  k.Finish(first);
}

// Window and wall things are placed before the mark, the furniture after it. The piano goes in
// before the chairs, people and small things, being the hardest to find room for.
void MusicRoom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset, D::Morning}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.55, 0.7) * H;
  k.Room(floorY, kWarmWalls, kWoodFloors);
  const double ww = c.rng.Uniform(220, 300), wx = c.rng.Uniform(30, W - ww - 30);
  k.WindowAt(wx, 50, ww, floorY - 150);
  k.Hang(kWallThings, Box{20, 20, W - 20, floorY - 60}, 3, 1);
  const int first = k.Mark();
  const double pw = c.rng.Uniform(360, 440);
  // The height is three quarters of the width drawn, so a piano 400 wide is 300 tall. It stands
  // near the wall, 60 to 120 below the floor line.
  k.Place({Kind::Piano, pw, pw * 0.75, {0x2a2a2e, 0x6a3a2a, 0xf5f0e6}}, Box{30, floorY + 60, W - 30, floorY + 120});
  for (int i = 0; i < 3; ++i) k.Place({Kind::Chair, 110, 190, {0xc9955f, 0x3d7fd9}}, Box{30, floorY + 160, W - 30, H - 20}, i == 2);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 440);
  k.Scatter({{Kind::BookStack, 90, 55}, {Kind::Toy, 60, 60}, {Kind::Lamp, 80, 120}, {Kind::Vase, 50, 100}}, floorY + 100, H - 10, floorY - 300, 5 + int(3 * c.t), 3);
  k.Finish(first);
}

// Trees, fence, banner, bench and players are set out in that order from the horizon down, which
// leaves the middle of the field open for the players.
void SportsField(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Spring, S::Summer, S::Autumn}, 0.1);
  const double horizon = k.Open(0.22, 0.36, c.rng.Chance(0.5) ? Kit::kCity : Kit::kHills);
  const int far = k.Mark();
  for (int i = 0; i < 4; ++i) k.Place({Kind::Tree, 160, 190, {0x57b86a, 0x4f9f55}, 0x6a4434}, Box{10, horizon + 60, W - 10, horizon + 90}, i == 3);
  c.SortByDepth(far);
  // The fence runs from 70 to 140 below the horizon and is added after the trees, which stand
  // between 60 and 90, so it passes in front of their trunks.
  c.Fixed(Kind::Fence, 0, horizon + 70, W, 70, Rgb::Hex(0xf5efe2));
  const int first = k.Mark();
  k.Place({Kind::Banner, 110, 160}, Box{30, horizon + 240, W - 30, horizon + 280});
  k.Place({Kind::Bench, 260, 110, {0x3d7fd9}}, Box{30, horizon + 260, W - 30, horizon + 320});
  k.People(c.rng.Int(2, 3), H - 60, H - 5, 340, 440);
  k.Scatter({{Kind::BeachBall, 70, 70, {}, 0xffffff, 0, 1}, {Kind::Bin, 70, 100, {0x3f7f5a}}, {Kind::Mug, 50, 50}, {Kind::Signpost, 110, 160, {0x3d7fd9}},
             {Kind::Dog, 110, 100, {0xe0b07a}, 0x8a5a3a}, {Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1}},
            horizon + 200, H - 10, horizon, 11 + int(5 * c.t), 4);
  k.Finish(first);
}

// Either the sky or the hill takes most of the picture, depending on where the horizon falls. The
// observatory stands near the top of the hill, with the telescope and the watchers further down.
void Observatory(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Night, D::Dusk}, {S::Summer, S::Winter, S::Autumn}, 0.1);
  // Up on the hill under a wide sky, or looking down the slope with the valley far below.
  const double horizon = (c.rng.Chance(0.5) ? c.rng.Uniform(0.55, 0.68) : c.rng.Uniform(0.34, 0.44)) * H;
  k.Sky(horizon, horizon + 40);
  k.Hang({{Kind::Star, 40, 40, {0xffe680, 0xffffff}, 0, 0, 2, Anchor::Centre}}, Box{30, 30, W - 30, horizon - 100}, 5, 2);
  k.Mountains(horizon + 20, c.rng.Uniform(120, 200));
  const double hill = horizon + c.rng.Uniform(20, 60);
  k.Land(hill);
  // A second, darker hill is laid over the ground and starts 20 higher. Mixing the leaf colours
  // with deep blue keeps the slope dark while it still follows the season's greens.
  c.Fixed(Kind::Hills, 0, hill - 20, W, H - hill + 20, k.Foliage().Mix(Rgb::Hex(0x2a2858), 0.55), k.Foliage().Mix(Rgb::Hex(0x1c1a40), 0.6));
  const int first = k.Mark();
  const double dw = c.rng.Uniform(260, 340);
  // The dome is made from the house kind in pale colours, 0.8 as tall as it is wide.
  k.Place({Kind::House, dw, dw * 0.8, {0xf5f0e6, 0xb8c0d0}}, Box{20, hill + 100, W - 20, hill + 140});
  k.Place({Kind::Telescope, 200, 240, {0xf5f0e6, 0x3d7fd9, 0xe8465f}}, Box{20, hill + 200, W - 20, H - 40});
  k.People(c.rng.Int(1, 2), H - 40, H - 5, 380, 450);
  k.Scatter({{Kind::Rock, 90, 55, kStone}, {Kind::Lamp, 80, 120}, {Kind::Book, 28, 80, {}, 0xfff0e0}, {Kind::Mug, 50, 50}, {Kind::Cat, 90, 110, {0x3a3a48}, 0xfff3e0},
             {Kind::GrassTuft, 70, 55, {0x3f6f4a}}},
            hill + 160, H - 10, horizon, 9 + int(5 * c.t), 4);
  k.Finish(first);
}

// The pines make the far edge of the clearing and are sorted among themselves. Tents begin 180
// below the horizon, past the last pine at 140, and the camp things lie from 260 on, in front of
// the tents.
void MountainCamp(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Dusk, D::Night, D::Morning, D::Day}, {S::Summer, S::Autumn}, 0.1);
  const double horizon = k.Open(0.4, 0.55, Kit::kMountains);
  const int far = k.Mark();
  for (int i = 0; i < 5; ++i) k.Place({Kind::PineTree, 110, 200, {0x2f7f5b}, 0x7a4a3a}, Box{10, horizon + 40, W - 10, horizon + 140}, i == 4);
  c.SortByDepth(far);
  const int first = k.Mark();
  for (int i = 0; i < 2; ++i) k.Place({Kind::Tent, 280, 200, {0xff8a3d, 0x3fbf7f, 0x4d8bff}}, Box{20, horizon + 180, W - 20, horizon + 260}, false);
  k.People(c.rng.Int(1, 2), H - 40, H - 5, 380, 450);
  k.Scatter({{Kind::PaperLantern, 60, 80, {0xfff2d0}}, {Kind::Pot, 110, 80}, {Kind::Mug, 50, 50}, {Kind::Rock, 90, 55, kStone}, {Kind::Mushroom, 60, 60, {0xe84a4a}},
             {Kind::Onigiri, 60, 50, {0xfbfbf5}}, {Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}},
            horizon + 260, H - 10, horizon, 11 + int(5 * c.t), 4);
  k.Finish(first);
}

// The road fills everything below the street line, and the shelter, bench and sign stand along its
// far side. Umbrellas are in the menu twice, in two sizes, which makes them a larger share of it.
void BusStopRain(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn}, 1.0);
  // Waiting at the stop, or looking down the wet street from across the road.
  const double street = (c.rng.Chance(0.5) ? c.rng.Uniform(0.5, 0.64) : c.rng.Uniform(0.34, 0.44)) * H;
  k.Sky(street - 120, street);
  k.City(street, c.rng.Uniform(160, 260));
  c.Fixed(Kind::Road, 0, street, W, H - street, Rgb::Hex(0x4a4e58), Rgb::Hex(0xa8a49c));
  const int first = k.Mark();
  c.BeginLayer();
  // The shelter is 480 wide, so stopping at W - 520 leaves the same 40 on the right as on the
  // left.
  const double sx = c.rng.Uniform(40, W - 520);
  c.Fixed(Kind::Awning, sx, street - 40, 480, 80, k.Pick({0x3d7fd9, 0x34b38a, 0xe8465f}), Rgb::Hex(0xf5f0e8));
  // The bench box uses the shelter's own left and right ends, so the bench stays under the roof
  // wherever that was placed.
  k.Place({Kind::Bench, 300, 110, {0x3d7fd9, 0xb57946}}, Box{sx, street + 150, sx + 480, street + 180});
  k.Place({Kind::Signpost, 110, 230, {0x3d7fd9, 0x34b38a}}, Box{20, street + 120, W - 20, street + 160});
  k.Scatter({{Kind::Umbrella, 80, 160}, {Kind::Umbrella, 70, 150}, {Kind::Cat, 90, 110, {0x3a3a48}, 0xfff3e0}, {Kind::Bin, 70, 100, {0x3f7f5a}},
             {Kind::VendingMachine, 130, 230, {0xe23d3d}}, {Kind::Bicycle, 180, 110}, {Kind::Hydrant, 60, 90, {0xd8322f}}},
            street + 100, H - 10, street - 300, 13 + int(6 * c.t), 4);
  k.Hang({{Kind::Umbrella, 70, 140}, {Kind::Bird, 60, 30, {0x5a5a66}, 0, 0, 1, Anchor::Centre}}, Box{30, 30, W - 30, street - 60}, 2, 1);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 450);
  k.Finish(first);
}

// Wall and mats are laid by hand here instead of through Room, because the mats need the tile
// kind. The corner, the window and the hangings follow, then a low table with cushions around it.
void TeaRoom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.42, 0.66) * H;
  const Rgb wall = k.Pick({0xe8dcc0, 0xf0e6cc, 0xd8ccb0});
  c.Fixed(Kind::Wall, 0, 0, W, floorY, wall, Rgb::Hex(0x8a6a4a), {}, 3);
  c.Fixed(Kind::Tiles, 0, floorY, W, H - floorY, Rgb::Hex(0xc8c890), Rgb::Hex(0x8a8a5a), {}, 1);
  // Often seen from a corner, a sliding wall of dark wood running towards the viewer.
  if (c.rng.Chance(0.5)) {
    const double sw = c.rng.Uniform(0.16, 0.3) * W;
    const bool leftSide = c.rng.Chance(0.5);
    // The two middle numbers are where the back wall begins and ends. One is moved in by sw and
    // the other stays on the edge of the view, so a side wall shows on one side alone. The wood is
    // mixed with a fifth of the wall colour so that it suits each of the three walls.
    k.SideWalls(floorY, leftSide ? sw : 0, leftSide ? W : W - sw, c.rng.Uniform(0.5, 0.8), Rgb::Hex(0x6a4a34).Mix(wall, 0.2));
  }
  const double ww = c.rng.Uniform(360, 480), wx = c.rng.Uniform(30, W - ww - 30);
  k.WindowAt(wx, 40, ww, floorY * 0.62);
  k.Place({Kind::Banner, 120, 260, {0xf5f0e6, 0xe8dcc0}}, Box{20, 280, W - 20, 290}, false);
  k.Hang({{Kind::PaperLantern, 60, 80, {0xfff2d0, 0xff4d4d}, 0, 0, 1, Anchor::Centre}, {Kind::Frame, 100, 80, {0x6a3a2a}, 0xf5c9a8, 0x7fb069, 2}, {Kind::Clock, 70, 70}},
         Box{20, 20, W - 20, floorY - 40}, 4 + int(2 * c.t), 1);
  const int first = k.Mark();
  const double tw = c.rng.Uniform(440, 560), tx = c.rng.Uniform(40, W - tw - 40), ty = floorY + c.rng.Uniform(150, 230);
  c.Fixed(Kind::Table, tx, ty - 90, tw, 90, Rgb::Hex(0x6a3a2a));
  // The table is 90 tall and the reserved part starts 14 below its top: 14 + 76 = 90. The teapot
  // and cups stand at 2 below the top, outside that part.
  c.Reserve(Box::Of(tx, ty - 76, tw, 76));
  k.Surface(tx + 10, tx + tw - 10, ty - 88, {{Kind::Teapot, 100, 80, {0x3f6f5a, 0xd94f2b, 0x2e3a66}}, {Kind::Mug, 46, 46, {0xf5f0e6, 0x3f6f5a}}, {Kind::Bowl, 90, 60},
                                              {Kind::Onigiri, 56, 48, {0xfbfbf5}}, {Kind::Vase, 44, 90}}, 3 + int(c.t * 2), 1);
  k.Scatter({{Kind::Cushion, 110, 90, {0xd94f2b, 0x3f6fe0, 0x9a5be0}, 0, 0, 2, Anchor::Centre}, {Kind::Cat, 90, 110, {0xe8e0d8, 0x3a3a48}, 0xfff3e0},
             {Kind::Vase, 60, 120}, {Kind::PaperLantern, 70, 90, {0xfff2d0}}},
            floorY + 60, H - 10, floorY - 300, 7 + int(4 * c.t), 3);
  k.People(1, H - 30, H - 5, 380, 440);
  k.Finish(first);
}

// The flowers are the scene: 22 or more are asked for, from just below the mill and house down to
// the front. The far buildings are sorted first so that the nearer one comes in front.
void FlowerField(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Summer, S::Spring}, 0);
  const double horizon = k.Open(0.28, 0.5, c.rng.Chance(0.5) ? Kit::kHills : Kit::kMountains);
  const int far = k.Mark();
  k.Place({Kind::Windmill, 160, 240, {0xf4efe6}, 0xc96b4b}, Box{40, horizon + 40, W - 40, horizon + 80});
  k.Place({Kind::House, 200, 160}, Box{40, horizon + 40, W - 40, horizon + 80});
  c.SortByDepth(far);
  const int first = k.Mark();
  k.Scatter({{Kind::Sunflower, 100, 230, {0xffc928}, 0x7a4a22, 0x3f9e4d}, {Kind::Flower, 70, 110, {0xff6f91, 0xffd23f, 0xffffff, 0xc77dff}, 0xffd23f, 0x4caf50},
             {Kind::Tulip, 55, 110, {0xff6f91, 0xff8c42, 0xff4d6d}, 0, 0x3f9e4d}},
            horizon + 80, H - 10, horizon, 22 + int(8 * c.t), 4);
  // The box reaches 120 below the horizon, so butterflies can be over the field as well as against
  // the sky.
  k.Hang({{Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}, {Kind::Kite, 80, 130}, {Kind::Bird, 60, 30, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, Box{30, 30, W - 30, horizon + 120}, 4, 1);
  k.People(1, H - 30, H - 5, 400, 460);
  k.Finish(first);
}

// The sea fills the view below the horizon and the cliff is laid over its left part. What belongs
// on land is held left of cw, and boats, fish and gulls right of it.
void LighthouseCliff(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn}, 0.2);
  const double horizon = c.rng.Uniform(0.35, 0.5) * H;
  k.Sky(horizon, horizon + 10);
  k.SeaBand(horizon, H, true);
  // The cliff comes in from one side and climbs to the lighthouse.
  const double cw = c.rng.Uniform(0.5, 0.65) * W;
  const double top = horizon - c.rng.Uniform(10, 60);
  c.Fixed(Kind::Ground, 0, top, cw, H - top, k.Foliage(), k.Foliage().Darker(0.2));
  // Four rocks are stacked down the edge of the cliff to hide its straight side; each is 120 wide
  // and is centred near cw. If H - top were 400 they would be 130 tall and start 100 apart, so
  // each overlaps the next by 30.
  for (int i = 0; i < 4; ++i) c.Fixed(Kind::Rock, cw - 60 + c.rng.Bell() * 20, top + i * (H - top) / 4 - 10, 120, (H - top) / 4 + 30, c.Jitter(Rgb::Hex(0x8a8478), 8));
  c.Object(Kind::Lighthouse, cw * c.rng.Uniform(0.2, 0.5), top - 220, 110, 240, c.Jitter(Rgb::Hex(0xe23d3d), 8));
  for (int i = 0; i < 3; ++i) k.Place({Kind::Boat, 150, 130}, Box{cw + 40, horizon + 60, W - 20, H - 100}, i == 2);
  const int first = k.Mark();
  // The last two numbers keep the plants between 10 and cw - 140, away from the rocks on the edge.
  k.Scatter(kGroundLife, top + 120, H - 10, horizon, 8 + int(4 * c.t), 4, 10, cw - 140);
  k.Hang({{Kind::Bird, 70, 35, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}, {Kind::Fish, 80, 45, {0x5a86b0}, 0xffd0a0, 0, 1, Anchor::Centre}}, Box{cw, horizon + 80, W - 20, H - 40}, 3, 1);
  // The upper limit is held at 200 or more so that it stays above the lower one of 180. With cw =
  // 350 the plain sum would give 150 and turn the range round.
  k.Character(c.rng.Uniform(180, std::max(200.0, cw - 200)), H - c.rng.Uniform(10, 40), c.rng.Uniform(380, 450));
  k.Finish(first);
}

// Cabinets stand in a row along the back wall, and each is filled with three shelves. The goods
// use the same x and width as their cabinet, so the two are always in line.
void ConvenienceStore(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Night, D::Day, D::Dusk}, {S::Summer, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.72, 0.82) * H;
  k.Room(floorY, {0xf5f5f0, 0xe8f0f4}, {0xe8e8e4, 0xd8dce0}, true);
  const int units = c.rng.Int(2, 3);
  // There is one more gap than there are cabinets, because both ends of the row get one. With two
  // cabinets and a gap of 100 each is (W - 300) / 2 wide.
  const double gap = c.rng.Uniform(40, 180), uw = (W - gap * (units + 1)) / units;
  for (int u = 0; u < units; ++u) {
    const double x = gap + u * (uw + gap);
    // The case is 10 wider than its shelves on either side, and ends 20 below the floor line, so
    // it stands on the floor and not against the wall's edge.
    c.Fixed(Kind::Cabinet, x - 10, 60, uw + 20, floorY - 40, k.Pick({0xf5f5f0, 0x3d7fd9, 0x34b38a}));
    for (int r = 0; r < 3; ++r)
      k.ShelfWith(x, 150 + r * (floorY - 220) / 3, uw, {{Kind::Bottle, 30, 90, {0xe8465f, 0x3f6fe0, 0x34b38a, 0xffb43a}, 0xfff0e0}, {Kind::Onigiri, 56, 48, {0xfbfbf5}},
                                                       {Kind::Jar, 44, 56}, {Kind::Bowl, 70, 46}}, 3 + int(2 * c.t), 1);
  }
  const int first = k.Mark();
  k.People(c.rng.Int(1, 2), H - 20, H - 5, 400, 460);
  k.Scatter({{Kind::Crate, 130, 100, {0x3f6fe0, 0xe8465f}, 0xb07a50}, {Kind::Bin, 70, 100, {0x3f7f5a}}, {Kind::Umbrella, 60, 130}}, floorY + 40, H - 10, floorY - 300, 3, 3);
  k.Finish(first);
}

// Tall stalks stand across the back from the top of the view, and a stepped path leads away
// between them. Smaller bamboo is scattered in front with the stones and lanterns.
void BambooForest(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double horizon = k.Open(0.45, 0.62, Kit::kNoFar);
  const int stalks = c.rng.Int(7, 10);
  for (int i = 0; i < stalks; ++i) {
    // Each stalk is centred at a random point of its own equal share of the width. That spreads
    // them over the whole view while the distances between them still vary.
    const double w = c.rng.Uniform(120, 200), x = (i + c.rng.Uniform(0, 1)) / stalks * W - w / 2;
    c.Fixed(Kind::Bamboo, x, 0, w, horizon + c.rng.Uniform(40, 160), c.Jitter(Rgb::Hex(0x6aaa4a), 10, 0.05));
  }
  const double pw = c.rng.Uniform(260, 380), px = c.rng.Uniform(0.3, 0.7) * W - pw / 2;
  c.Fixed(Kind::Stairs, px, horizon + 40, pw, H - horizon - 40, Rgb::Hex(0xc8b898), Rgb::Hex(0xe8dcc0));
  const int first = k.Mark();
  k.Scatter({{Kind::StoneLantern, 80, 150, {0xa6a9b5}}, {Kind::Rock, 90, 55, kStone}, {Kind::Mushroom, 60, 60, {0xe84a4a, 0xc98a4b}}, {Kind::GrassTuft, 70, 55, {0x5fbf4a}},
             {Kind::Bamboo, 90, 220, {0x7aba5a}}, {Kind::Cat, 90, 110, {0x3a3a48}, 0xfff3e0}, {Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}},
            horizon + 100, H - 10, horizon, 14 + int(7 * c.t), 4);
  k.Hang({{Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}, {Kind::Bird, 60, 30, {0xf8f8ff, 0x5a86b0}, 0, 0, 1, Anchor::Centre}}, Box{30, 30, W - 30, horizon}, 3, 1);
  k.People(1, H - 30, H - 5, 400, 460);
  k.Finish(first);
}

// Tiles cover the ground down to the bottom of the view and the pool is laid on them. Floating
// toys are kept within the water, and everything that stands begins below the pool's near edge.
void PoolSide(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset}, {S::Summer}, 0);
  const double horizon = c.rng.Uniform(0.25, 0.38) * H;
  k.Sky(horizon, horizon + 40);
  k.City(horizon + 10, c.rng.Uniform(80, 140));
  c.Fixed(Kind::Tiles, 0, horizon, W, H - horizon, Rgb::Hex(0xf0f0ec), Rgb::Hex(0xc8d0d8), {}, 0);
  const double py = horizon + c.rng.Uniform(60, 160), ph = c.rng.Uniform(260, 360);
  const double px = c.rng.Uniform(-100, 300), pw = c.rng.Uniform(700, 1000);
  c.Fixed(Kind::Sea, px, py, pw, ph, Rgb::Hex(0x3fb8e8), Rgb::Hex(0x8fe0f0), {}, 0);
  const int first = k.Mark();
  // The toys are hung by their centres, not stood on a base line, and keep 30 to 40 from the
  // pool's edges.
  k.Hang({{Kind::BeachBall, 80, 80, {}, 0xffffff, 0, 1, Anchor::Centre}, {Kind::Duck, 90, 70, {0xffd23f}, 0, 0, 1, Anchor::Centre}}, Box{px + 30, py + 40, px + pw - 30, py + ph - 30}, 4, 2);
  k.Place({Kind::Parasol, 240, 250}, Box{20, py + ph + 60, W - 20, H - 20});
  k.Scatter({{Kind::BeachBall, 80, 80}, {Kind::Mug, 50, 50}, {Kind::Onigiri, 60, 50, {0xfbfbf5}}, {Kind::Bench, 240, 100, {0xf5f0e6, 0x3d7fd9}}, {Kind::Umbrella, 70, 150},
             {Kind::PottedPlant, 90, 140, {0xe8e0d4}, 0x5f9e5a}},
            py + ph + 40, H - 10, horizon, 9 + int(4 * c.t), 4);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 440);
  k.Finish(first);
}

// The window and up to four wall things are placed before the mark. The easels are the largest
// things on the floor and go in ahead of the stools, jars and books.
void ArtRoom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.5, 0.64) * H;
  k.Room(floorY, kWarmWalls, kWoodFloors);
  const double ww = c.rng.Uniform(260, 340), wx = c.rng.Uniform(30, W - ww - 30);
  k.WindowAt(wx, 50, ww, floorY - 130);
  k.Hang(kWallThings, Box{20, 20, W - 20, floorY - 60}, 4, 1);
  const int first = k.Mark();
  for (int i = 0; i < 3; ++i) k.Place({Kind::Easel, 170, 260, {0x3f6fe0, 0xff8a3d, 0xe8465f, 0x34b38a}, 0x5fae4f}, Box{20, floorY + 120, W - 20, H - 40}, i == 2);
  k.Scatter({{Kind::Jar, 50, 64}, {Kind::Vase, 50, 100}, {Kind::Stool, 100, 140, {0xe8465f, 0x3f6fe0}}, {Kind::BookStack, 90, 55}, {Kind::Apple, 44, 44, {0xd8322f}}},
            floorY + 80, H - 10, floorY - 300, 8 + int(4 * c.t), 4);
  k.People(1, H - 30, H - 5, 380, 440);
  k.Finish(first);
}

// A white slope is laid over the ground that Open made, and the trees, the lodge and everything
// else come after it. Pines and lodge are sorted together; the snowmen and signs start 220 below
// the horizon, past both.
void SkiSlope(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Winter}, 0.4);
  const double horizon = k.Open(0.3, 0.45, Kit::kMountains);
  c.Fixed(Kind::Hills, 0, horizon + 20, W, H - horizon - 20, Rgb::Hex(0xf8fbff), Rgb::Hex(0xd8e4f0));
  const int far = k.Mark();
  for (int i = 0; i < 6; ++i) k.Place({Kind::PineTree, 100, 180, {0x2f7f5b}, 0x7a4a3a}, Box{10, horizon + 60, W - 10, horizon + 200}, i == 5);
  k.Place({Kind::House, 220, 180, {0x8a5a3c, 0xb8382f}}, Box{20, horizon + 80, W - 20, horizon + 140});
  c.SortByDepth(far);
  const int first = k.Mark();
  k.Scatter({{Kind::Snowman, 130, 200}, {Kind::Signpost, 110, 160, {0xe8465f, 0x3d7fd9}}, {Kind::Banner, 70, 120}, {Kind::Rock, 90, 55, kStone},
             {Kind::Bird, 60, 35, {0xe8465f}, 0, 0, 1}, {Kind::Mug, 50, 50}},
            horizon + 220, H - 10, horizon, 10 + int(5 * c.t), 4);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 380, 440);
  k.Finish(first);
}

// The bridge crosses the whole view as a deck 130 deep, some way below the horizon, with the river
// showing above and below it. Walkers, lamps and bicycles keep to the deck; boats lie in the water
// beneath.
void BridgeSunset(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Sunset, D::Dusk, D::Morning}, {S::Spring, S::Summer, S::Autumn}, 0.1);
  // From the bank below (the bridge near the bottom, much sky) or from above (a wide river).
  const int view = c.rng.Int(0, 2);
  const double horizon = (view == 0 ? c.rng.Uniform(0.4, 0.55) : view == 1 ? c.rng.Uniform(0.58, 0.64) : c.rng.Uniform(0.26, 0.34)) * H;
  k.Sky(horizon, horizon + 10);
  k.City(horizon + 5, c.rng.Uniform(100, 180));
  k.SeaBand(horizon, H, true);
  const double deck = horizon + c.rng.Uniform(160, 260);
  c.Fixed(Kind::Floor, 0, deck, W, 130, Rgb::Hex(0xb8a890), Rgb::Hex(0x8a7a68));
  // The railing starts 60 above the deck and comes 30 down over it, so it stands on the far edge
  // and those on the deck are placed in front.
  c.Fixed(Kind::Fence, 0, deck - 60, W, 90, k.Pick({0xe0452f, 0xf5f0e6, 0x5a5a66}));
  const int first = k.Mark();
  for (int i = 0; i < 3; ++i) k.Place({Kind::Boat, 140, 120}, Box{30, deck + 200, W - 30, H - 20}, i == 2);
  k.Hang({{Kind::Bird, 70, 35, {0xf8f8ff}, 0, 0, 1, Anchor::Centre}}, Box{30, 30, W - 30, horizon - 80}, 3, 1);
  k.Scatter({{Kind::StreetLamp, 100, 300, {0x2f3a40}}, {Kind::Cat, 80, 100, {0x3a3a48}, 0xfff3e0}, {Kind::Bicycle, 170, 100}, {Kind::Umbrella, 60, 130}},
            deck + 60, deck + 110, horizon, 6 + int(3 * c.t), 3);
  // The walkers stand at deck + 100 to deck + 120, just inside its 130, and are smaller than in
  // most scenes because the bridge is further away than the bottom of the view.
  k.People(c.rng.Int(1, 2), deck + 100, deck + 120, 330, 380);
  k.Finish(first);
}

// The wall is divided by height: window and upper shelf at the top, a band of tiles 200 tall, then
// the counter. The floor line is again the counter's top plus its own 220.
void HomeKitchen(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Morning, D::Day, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0);
  const double counterY = c.rng.Uniform(0.5, 0.64) * H;
  k.Room(counterY + 220, kWarmWalls, kWoodFloors, true, false);
  c.Fixed(Kind::Tiles, 0, counterY - 200, W, 200, k.Pick({0xdff0ec, 0xf6e6e6, 0xe8f0f8}), Rgb::Hex(0xd8d2c8), {}, c.rng.Int(0, 1));
  const double ww = c.rng.Uniform(240, 320), wx = c.rng.Uniform(30, W - ww - 30);
  // The window ends at counterY - 230, which is 30 above the tiles.
  k.WindowAt(wx, 30, ww, counterY - 260);
  // The shelves go to the side away from the window. This one is 440 wide, so 40 and W - 480 leave
  // the same margin; the next is 400 wide with margins of 60, so the two share one centre line.
  k.ShelfWith(wx > W / 2 ? 40 : W - 480, 150, 440, {{Kind::Jar, 50, 64}, {Kind::Bowl, 80, 50}, {Kind::Mug, 44, 44}, {Kind::Bottle, 30, 90, {0x4f8a5a}, 0xf5ecd8}}, 4 + int(2 * c.t), 1);
  k.ShelfWith(wx > W / 2 ? 60 : W - 460, counterY - 110, 400, {{Kind::Jar, 44, 56}, {Kind::Mug, 44, 44}, {Kind::Apple, 36, 36, {0xd8322f, 0x8cc43c}}}, 4 + int(2 * c.t), 1);
  k.Hang({{Kind::Clock, 70, 70}, {Kind::Plate, 70, 70}, {Kind::Pan, 110, 66, {0x5a5f66}}}, Box{20, 20, W - 20, counterY - 140}, 3, 1);
  c.Fixed(Kind::Counter, 0, counterY, W, 220, k.Pick({0xf5f0e6, 0x7fb0d8, 0xff9f9f}), Rgb::Hex(0xe8e0d4));
  c.Reserve(Box::Of(0, counterY + 16, W, 204));
  const int first = k.Mark();
  k.Surface(20, W - 20, counterY + 4, {{Kind::Kettle, 95, 110}, {Kind::Pot, 130, 90}, {Kind::FruitBowl, 130, 80}, {Kind::Onigiri, 60, 50, {0xfbfbf5}}, {Kind::Mug, 50, 50},
                                        {Kind::Utensils, 60, 110}, {Kind::Bowl, 100, 66}}, 5 + int(2 * c.t), 2);
  k.People(1, counterY + 120, counterY + 160, 400, 440);
  k.Finish(first);
}

// The stall makes the back of the scene, and the basin of goldfish lies in front of it across
// nearly the whole view. Customers are added last, at the bottom edge.
void GoldfishStall(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Night, D::Dusk}, {S::Summer}, 0);
  const double horizon = c.rng.Uniform(0.3, 0.42) * H;
  k.Sky(horizon, horizon + 40);
  c.Fixed(Kind::LanternString, 0, c.rng.Uniform(10, 80), W, 140, Rgb::Hex(0xff5a5a), Rgb::Hex(0xfff0c0));
  k.Land(horizon, 2);
  const double sw = c.rng.Uniform(700, 900), sx = c.rng.Uniform(0, W - sw);
  c.Fixed(Kind::Stall, sx, horizon - 120, sw, sw * 0.6, k.Pick(kRed), Rgb::Hex(0xb07a4f));
  const double ty = horizon + c.rng.Uniform(240, 320), th = c.rng.Uniform(200, 260);
  const double tx = c.rng.Uniform(40, 200), tw = W - tx - c.rng.Uniform(40, 200);
  // The rim is the counter kind, drawn 20 larger than the water on every side. The water goes on
  // top of it afterwards and leaves that border showing.
  c.Fixed(Kind::Counter, tx - 20, ty - 20, tw + 40, th + 40, Rgb::Hex(0x3d7fd9), Rgb::Hex(0xf5f0e6));
  c.Fixed(Kind::Sea, tx, ty, tw, th, Rgb::Hex(0x4dc8f0), Rgb::Hex(0x9ae8f8), {}, 0);
  const int first = k.Mark();
  // The fish are held 20 inside the water on all four sides. At c.t = 0.5 there are 11 of them
  // asked for.
  k.Hang({{Kind::Fish, 80, 45, {0xff7a3d, 0xff4d4d, 0xffd23f, 0xf5f0e6}, 0xfff0d0, 0, 1, Anchor::Centre}}, Box{tx + 20, ty + 20, tx + tw - 20, ty + th - 20}, 9 + int(4 * c.t), 3);
  k.Hang({{Kind::PaperLantern, 70, 90, kLantern, 0, 0, 1, Anchor::Centre}, {Kind::Balloon, 50, 100}}, Box{20, 150, W - 20, horizon - 40}, 3, 1);
  k.People(c.rng.Int(1, 2), H - 20, H - 5, 360, 420);
  k.Finish(first);
}

}  // namespace

// The scene functions are local to this source file, so this table is how they are reached: a new
// scene needs an entry here. The classic kinds come first and keep their places, and the ones
// listed here follow in the order written.
std::vector<SceneKind> AnimeSceneKinds() {
  std::vector<SceneKind> kinds = ClassicAnimeKinds();
  const std::vector<SceneKind> more = {
      {"school_classroom", 8, Classroom}, {"rooftop", 9, Rooftop},   {"train_platform", 7, TrainPlatform},
      {"ramen_shop", 9, RamenShop},       {"bedroom", 6, Bedroom},   {"cafe", 8, Cafe},
      {"shopping_arcade", 7, ShoppingArcade}, {"summer_river", 8, SummerRiver}, {"snowy_village", 9, SnowyVillage},
      {"lantern_street", 9, LanternStreet}, {"aquarium", 8, Aquarium}, {"amusement_park", 8, AmusementPark},
      {"library", 5, Library}, {"fishing_harbour", 6, FishingHarbour}, {"shrine_steps", 7, ShrineSteps},
      {"hot_spring", 7, HotSpring}, {"fireworks_bay", 10, FireworksBay}, {"blossom_canal", 10, BlossomCanal},
      {"bakery", 6, Bakery}, {"music_room", 5, MusicRoom}, {"sports_field", 5, SportsField},
      {"observatory", 6, Observatory}, {"mountain_camp", 6, MountainCamp},
      {"bus_stop_in_rain", 7, BusStopRain}, {"tea_room", 6, TeaRoom}, {"flower_field", 9, FlowerField},
      {"lighthouse_cliff", 8, LighthouseCliff}, {"convenience_store", 6, ConvenienceStore}, {"bamboo_forest", 8, BambooForest},
      {"pool_side", 7, PoolSide}, {"art_room", 5, ArtRoom}, {"ski_slope", 7, SkiSlope},
      {"bridge_at_sunset", 8, BridgeSunset}, {"home_kitchen", 5, HomeKitchen}, {"goldfish_stall", 9, GoldfishStall},
  };
  kinds.insert(kinds.end(), more.begin(), more.end());
  return kinds;
}

}  // namespace levelgen
