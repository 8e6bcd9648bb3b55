// Lifestyle places: rooms, shops and outdoor spots of everyday life.
#include "scene_kinds.h"
#include "scene_kit.h"

namespace levelgen {

// Declared outside the unnamed namespace on purpose: inside it, this would name a different,
// file-local function and the link would fail. LifestyleSceneKinds puts the entries returned here
// at the front of its own list.
std::vector<SceneKind> ClassicLifestyleKinds();

namespace {

using D = Daytime;
using S = Season;
// Positions are in picture units with y growing downwards: 0 is the top edge and H the bottom, so
// a floor that starts at floorY is H - floorY tall. Both constants are double, which keeps
// divisions such as W / panes and W / n free of integer rounding.
constexpr double W = Kit::W, H = Kit::H;

// Colours are packed as 0xRRGGBB. The props and menus below are built from these lists, and
// objects of one source file are initialised in the order of their definitions, so a palette has
// to stay above everything that uses it.
const std::vector<uint32_t> kWalls = {0xf1e4cf, 0xdfe8da, 0xd9e4ec, 0xf3dcd4, 0xe9e4dc, 0xf5ead0, 0xd8dde8, 0xe6d8c8};
const std::vector<uint32_t> kWoods = {0xb07a50, 0x9c6b45, 0xc9955f, 0x7d5538, 0xd4a76f};
const std::vector<uint32_t> kTileFloors = {0xe8e4dc, 0xd8dce0, 0xc8d8d4, 0xe0d0c0};
const std::vector<uint32_t> kPots = {0xc8663e, 0xe8e0d4, 0x5c7a8a, 0xd6a24e, 0x8c5e4a, 0x3d3d45};
const std::vector<uint32_t> kFabric = {0x3f8f8a, 0xd9a441, 0xc8674a, 0x8fae7a, 0x34506e, 0xe0a3a0, 0x7b8f3a, 0x6d5a8c, 0x4c7fb5};
const std::vector<uint32_t> kFruit = {0xd8322f, 0x8cc43c, 0xf2a83a, 0xf2d04e, 0x7a3a8a};
const std::vector<uint32_t> kBread = {0xd9943a, 0xc07030, 0xf0c070};
const std::vector<uint32_t> kStoneL = {0xa8a8b0, 0x9a9488, 0xb8b0a4};

// Props are filled by position: kind, width, height, list of main colours, then further single
// colours and numbers. A field that is skipped in the middle needs a placeholder, like the 0
// between 0x4f9a55 and 3 here, or the later values slide into the wrong fields.
const Prop kPlant{Kind::PottedPlant, 100, 150, kPots, 0x4f9a55, 0, 3};
const Prop kCat{Kind::Cat, 100, 120, {0xf2a65a, 0x5a5a66, 0xe8e0d8}, 0xfff3e0};
const Prop kDog{Kind::Dog, 120, 110, {0xd9a066, 0xe0c090, 0x5a4a3a}, 0x8a5a3a};
// Laundry takes the potted plant out of this list by its index, 2. Inserting or reordering entries
// before it changes what stands on the laundry shelves.
const Menu kShelfThings = {{Kind::Book, 30, 100}, {Kind::Book, 26, 86}, {Kind::PottedPlant, 70, 100, kPots, 0x5f9e5a, 0, 3}, {Kind::Vase, 55, 100, kPots},
                           {Kind::BookStack, 90, 60}, {Kind::Candle, 40, 80}, {Kind::Jar, 55, 70}};
const Menu kTableThings = {{Kind::Mug, 60, 60}, {Kind::Vase, 60, 120, kPots}, {Kind::BookStack, 100, 60}, {Kind::FruitBowl, 130, 80},
                           {Kind::Candle, 40, 80}, {Kind::Teapot, 110, 90}, {Kind::Apple, 50, 50, {0xd8322f, 0x8cc43c}}};
const Menu kWallArt = {{Kind::Frame, 140, 110, {0xb07a50, 0x2f2f35}, 0x9ccbe8, 0x7fb069, 2}, {Kind::Frame, 100, 130, {0xb07a50, 0x2f2f35}, 0xf5c9a8, 0xc8674a, 2},
                       {Kind::Clock, 90, 90}, {Kind::Plate, 80, 80}};
const Menu kPantry = {{Kind::Jar, 50, 64}, {Kind::Jar, 56, 74}, {Kind::Bottle, 34, 100, {0x4f8a5a, 0x9a5a30, 0x3d5a80}, 0xf5ecd8}, {Kind::Mug, 50, 50},
                      {Kind::Apple, 40, 40, {0xd8322f, 0x8cc43c}}};
const Menu kGardenThings = {{Kind::WateringCan, 120, 100}, {Kind::Gnome, 80, 130, {0xd83a3a, 0x3d5a80}}, {Kind::Birdhouse, 80, 170, {}, 0x8d5a3a},
                            kPlant, {Kind::Bush, 150, 110, {0x4f8f45, 0x5f9e4f}, 0xf06292, 0, 2}, {Kind::Rock, 100, 60, kStoneL}};
// Shared by FlowerShop, Picnic and Allotment, so a change of size or colour here shows in all
// three. The sunflower is 210 tall against 115 for the other two flowers.
const Menu kFlowersL = {{Kind::Flower, 65, 115, {0xe4572e, 0xf2c14e, 0xd1495b, 0xffffff, 0x8e6c8a}, 0xffd54f, 0x4f8a4a},
                        {Kind::Tulip, 50, 115, {0xd1495b, 0xf28f3b, 0xf2c14e}, 0, 0x4f8a4a}, {Kind::Sunflower, 90, 210, {0xffc928}, 0x7a4a22, 0x3f9e4d}};

// Shelves filling a wall from x0 to x1, rows from y0 down to y1.
void ShelfWall(Kit& k, double x0, double x1, double y0, double y1, int rows, const Menu& menu) {
  // Shelves sit in the middle of equal bands, so none lies on y0 or y1 itself. With y0 = 110, y1 =
  // 350 and 3 rows, the bands are 80 high and the shelves come at 150, 230 and 310. Callers must
  // keep y1 below y0 in the picture, that is larger, and x1 right of x0, because the difference is
  // handed on as the shelf width.
  for (int r = 0; r < rows; ++r) {
    const double y = y0 + (y1 - y0) * (r + 0.5) / rows;
    // One thing per 120 units of shelf, but at least 3: a 600 wide shelf asks for 5, a 300 wide
    // one for 3 instead of 2. int(2 * k.c.t) adds to that in whole steps, so a c.t below 0.5 adds
    // nothing.
    k.ShelfWith(x0, y, x1 - x0, menu, std::max(3, int((x1 - x0) / 120)) + int(2 * k.c.t), 1);
  }
}

// A table standing on the floor with things on it.
void TableWith(Kit& k, double x, double bottom, double w, double h, const Menu& menu, int n, Rgb colour) {
  // The caller gives the y where the legs meet the floor, and the top edge follows from it. With
  // bottom = 500 and h = 170 the table top lies at 330.
  k.c.Fixed(Kind::Table, x, bottom - h, w, h, colour);
  // The reservation leaves out the top 14 units. In the example with the top at 330 it covers 344
  // to 500, while the things on the table are lined up at 332, above the reserved box. Box::Of
  // takes x, y, width and height, unlike Box{...}, which takes left, top, right and bottom.
  k.c.Reserve(Box::Of(x, bottom - h + 14, w, h - 14));
  k.Surface(x + 8, x + w - 8, bottom - h + 2, menu, n, 1);
}

// The order of steps here is the one the other scene functions keep too: build the Kit, choose the
// look, lay down the backdrop, take a mark, add the foreground and hand the mark to Finish. Random
// choices come from c.rng as they are reached, so adding or removing a draw shifts the later
// choices of the same scene.
void Bathroom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Night}, {S::Spring, S::Summer, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.62, 0.74) * H;
  c.Fixed(Kind::Wall, 0, 0, W, floorY, k.Pick({0xdfe8f0, 0xe8f0e8, 0xf3e6e6}), Rgb::Hex(0xc8d0d8), {}, 0);
  // The tiles cover the lowest 220 to 320 units of the wall. They overlap the wall laid just
  // before, so they have to be added after it.
  const double tileTop = floorY - c.rng.Uniform(220, 320);
  c.Fixed(Kind::Tiles, 0, tileTop, W, floorY - tileTop, k.Pick({0xcfe3e0, 0xf4f1ea, 0xd8e0f0}), Rgb::Hex(0xd8d2c8), {}, c.rng.Int(0, 1));
  c.Fixed(Kind::Tiles, 0, floorY, W, H - floorY, k.Pick(kTileFloors), Rgb::Hex(0xb8b0a4), {}, 0);
  // An even chance puts the tub near the left or the right edge, 10 to 80 units in. For the right
  // side its own width is taken off W, because x is the left edge of an item.
  const double tw = c.rng.Uniform(520, 620), tx = c.rng.Chance(0.5) ? c.rng.Uniform(10, 80) : W - tw - c.rng.Uniform(10, 80);
  // The tub is half as high as it is wide, and its base always comes out at floorY + 80. With tw =
  // 560 it reaches from floorY - 200 to floorY + 80.
  c.Object(Kind::Bathtub, tx, floorY + 80 - tw * 0.5, tw, tw * 0.5, k.Pick({0xf5f5f2, 0xf0e0d0, 0xd8e8f0}));
  // items.back() is the tub only while this line directly follows the Object call that appended
  // it. A tub in the right half is flipped.
  c.scene.items.back().mirrored = tx > W / 2;
  // The framed mirror goes to the side the tub left free. On the right its left edge is between W
  // - 360 and W - 200, so with a width of 160 it ends at least 40 units before the picture edge.
  const double mx = tx > W / 2 ? c.rng.Uniform(60, 200) : c.rng.Uniform(W - 360, W - 200);
  c.Object(Kind::Frame, mx, c.rng.Uniform(60, 120), 160, 200, k.Pick({0xe8e0d4, 0x2f2f35}), Rgb::Hex(0xc8e0ec), Rgb::Hex(0xe8f0f4));
  // The shelf is 240 wide and starts 40 left of the 160 wide frame, so it sticks out by 40 on both
  // sides and stays centred under it.
  k.ShelfWith(mx - 40, tileTop - 10, 240, {{Kind::Bottle, 30, 90, {0x29a19c, 0xd1495b, 0xf2c14e}, 0xf5ecd8}, {Kind::Jar, 44, 56}, {Kind::Candle, 30, 60},
                                            {Kind::PottedPlant, 56, 80, kPots, 0x5f9e5a}}, 3 + int(c.t * 2), 1);
  k.Hang(kWallArt, Box{20, 20, W - 20, tileTop - 40}, 2, 1);
  // The mark separates the backdrop and fixtures added so far from what follows. Finish receives
  // it at the end, so moving this line changes which items belong to the foreground range.
  const int first = k.Mark();
  // The two y values bound where things may stand, and the third is the horizon. Outdoor scenes
  // pass their real horizon; a room has none, so the indoor scenes pass a point 300 above the line
  // where the floor begins.
  k.Scatter({kPlant, {Kind::Toy, 70, 70}, {Kind::Bin, 70, 90, {0xe8e0d4, 0x29a19c}}, {Kind::Rug, 220, 50, kFabric}, kCat, {Kind::Vase, 60, 110, kPots}},
            floorY + 70, H - 10, floorY - 300, 8 + int(4 * c.t), 4);
  k.Finish(first);
}

// The window is placed first and the bed then takes the opposite half of the room, so the bed does
// not end up under the window by chance. The shelf hangs over the bed and moves with it.
void KidsRoom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.1);
  const double floorY = c.rng.Uniform(0.58, 0.7) * H;
  k.Room(floorY, {0xf6dce6, 0xdfe8f6, 0xe6f2dc, 0xfff0c8}, kWoods);
  const double ww = c.rng.Uniform(240, 300), wx = c.rng.Uniform(40, W - ww - 40);
  // The window is slightly taller than wide: 264 to 330 units for widths of 240 to 300.
  k.WindowAt(wx, 60, ww, ww * 1.1);
  // A window starting in the right half sends the bed to the left edge, and the other way round.
  // The test looks at the window's left edge, not its centre.
  const double bedW = c.rng.Uniform(440, 520), bedX = wx > W / 2 ? c.rng.Uniform(10, 100) : W - bedW - c.rng.Uniform(10, 100);
  c.Object(Kind::Bed, bedX, floorY + 80 - bedW * 0.45, bedW, bedW * 0.45, k.Bright(), k.Pick({0xf5f0e6, 0x7fb0d8, 0xf2c14e}));
  c.scene.items.back().mirrored = bedX > W / 2;
  // The shelf starts 30 units in from the head or foot of the bed and spans three quarters of its
  // width: a 480 wide bed gets a 360 wide shelf.
  k.ShelfWith(bedX + 30, c.rng.Uniform(200, 270), bedW * 0.75, {{Kind::Toy, 60, 60}, {Kind::Book, 26, 80}, {Kind::Balloon, 40, 80}, {Kind::Candle, 30, 60}}, 4 + int(2 * c.t), 1);
  k.Hang({{Kind::Star, 50, 50, {0xf2c14e, 0xe4572e, 0x29a19c}}, {Kind::Frame, 100, 80, {0xe4572e, 0x29a19c}, 0x9ccbe8, 0x7fb069, 2}, {Kind::Clock, 80, 80}, {Kind::Kite, 70, 110}},
         Box{20, 20, W - 20, floorY - 160}, 4, 1);
  const int first = k.Mark();
  k.Scatter({{Kind::Toy, 70, 70}, {Kind::Toy, 60, 60}, {Kind::BeachBall, 80, 80}, {Kind::BookStack, 100, 60}, kCat, {Kind::Balloon, 50, 100}, {Kind::Rug, 200, 50, kFabric}},
            floorY + 90, H - 10, floorY - 300, 12 + int(5 * c.t), 4);
  k.Finish(first);
}

// The desk position drives the rest: the window goes to the other half, the shelves hang above the
// desk, and the chair stands in front of it. dtop, the y of the desk top, must therefore be known
// before the window and shelves are sized.
void HomeOffice(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double floorY = c.rng.Uniform(0.66, 0.78) * H;
  k.Room(floorY, kWalls, kWoods);
  const double dw = c.rng.Uniform(520, 640), dx = c.rng.Uniform(20, W - dw - 20), dtop = floorY - c.rng.Uniform(140, 180);
  // Here the centre of the desk is compared with the middle of the picture. A desk at dx = 100
  // with dw = 600 has its centre at 400; if that is left of W / 2, the window is measured in from
  // the right edge.
  const double ww = c.rng.Uniform(240, 300), wx = dx + dw / 2 > W / 2 ? c.rng.Uniform(40, 260) : W - ww - c.rng.Uniform(40, 260);
  // The window begins at 50 and is dtop - 200 high, so its lower edge stays 150 above the desk top
  // however high the desk is.
  k.WindowAt(wx, 50, ww, dtop - 200);
  ShelfWall(k, dx + 20, dx + dw - 20, 120, dtop - 160, 2, kShelfThings);
  // The mark comes before the desk, so the desk and what stands on it belong to the range given to
  // Finish.
  const int first = k.Mark();
  c.Fixed(Kind::Table, dx, dtop, dw, floorY + 40 - dtop, k.Pick(kWoods));
  // The same arrangement TableWith makes, written out because the desk is given by its top and not
  // by its base. The reserved box starts 14 below the top, and dtop + 14 + floorY + 26 - dtop
  // brings it to floorY + 40, the foot of the desk.
  c.Reserve(Box::Of(dx, dtop + 14, dw, floorY + 26 - dtop));
  k.Surface(dx + 10, dx + dw - 10, dtop + 2, {{Kind::Laptop, 170, 110}, {Kind::Lamp, 110, 150}, {Kind::Mug, 60, 60}, {Kind::BookStack, 110, 65}, {Kind::PottedPlant, 70, 100, kPots, 0x5f9e5a},
                                               {Kind::Candle, 40, 80}}, 4 + int(2 * c.t), 1);
  // PlaceAt takes the left edge and the base of the prop. The base at H - 20 puts the chair at the
  // front of the picture, and the left edge falls 30 to 60 percent along the desk.
  k.PlaceAt({Kind::Chair, 150, 260, kFabric}, dx + dw * c.rng.Uniform(0.3, 0.6), H - 20);
  k.Scatter({kPlant, {Kind::Bin, 70, 90}, {Kind::BookStack, 100, 70}, kCat, {Kind::FloorLamp, 160, 340, kFabric, 0x3a3a40}}, floorY + 70, H - 10, floorY - 300, 5 + int(3 * c.t), 3);
  k.Finish(first);
}

// Two or three machines stand in a row with equal gaps, and the shelves are kept to the wall above
// them.
void Laundry(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning}, {S::Spring, S::Summer, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.7, 0.8) * H;
  k.Room(floorY, {0xdfe8f0, 0xe8f0e8, 0xf5ead0, 0xd8dde8}, kTileFloors, true);
  const int n = c.rng.Int(2, 3);
  // Machines repeat every 240 units. For three of them x0 may go up to W - 740, which puts the
  // right edge of the last at x0 + 480 + 220 = W - 40.
  const double mw = 220, x0 = c.rng.Uniform(20, W - n * (mw + 20) - 20);
  for (int i = 0; i < n; ++i)
    c.Object(Kind::WashingMachine, x0 + i * (mw + 20), floorY + 60 - mw * 1.15, mw, mw * 1.15, k.Pick({0xf5f5f2, 0xe8ecef, 0x9ad0e0}), k.Bright());
  // The machines are 253 high with their base at floorY + 60, so their tops are at floorY - 193.
  // Ending the shelf area at floorY - 340 leaves space between the two. The last entry is the
  // potted plant of kShelfThings, fetched by index.
  ShelfWall(k, c.rng.Uniform(20, 200), c.rng.Uniform(W - 200, W - 20), 130, floorY - 340, 2,
            {{Kind::Bottle, 40, 110, {0x29a19c, 0xd1495b, 0x4d7ea8, 0xf2c14e}, 0xf5ecd8}, {Kind::Jar, 56, 70}, {Kind::Crate, 110, 80, kFabric, 0xd4a76f}, kShelfThings[2]});
  const int first = k.Mark();
  k.Scatter({{Kind::Crate, 150, 110, kFabric, 0xd4a76f}, {Kind::Bottle, 44, 120, {0x29a19c, 0xd1495b}, 0xf5ecd8}, kCat, {Kind::Toy, 60, 60}, {Kind::Bin, 70, 90}, kPlant},
            floorY + 100, H - 10, floorY - 300, 8 + int(4 * c.t), 4);
  k.Finish(first);
}

// Wall and floor are laid directly with Fixed and no window is added. The car is placed first in
// the foreground because it needs the widest free spot; the workbench and the loose things follow.
void GarageWorkshop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double floorY = c.rng.Uniform(0.6, 0.72) * H;
  c.Fixed(Kind::Wall, 0, 0, W, floorY, k.Pick({0xc9856a, 0xb8a090, 0xa8b0b8}), Rgb::Hex(0x9a6a50), {}, 4);
  c.Fixed(Kind::Floor, 0, floorY, W, H - floorY, Rgb::Hex(0x8a8a8e), Rgb::Hex(0x5a5a60));
  ShelfWall(k, c.rng.Uniform(20, 300), c.rng.Uniform(W - 300, W - 20), 110, floorY - 200, 2,
            {{Kind::Jar, 50, 64}, {Kind::Bottle, 36, 100, {0xd1495b, 0x4d7ea8}, 0xf5ecd8}, {Kind::Crate, 110, 80, {0x4d7ea8, 0xe4572e}, 0x9c6b45}, {Kind::WateringCan, 100, 80}});
  const int first = k.Mark();
  const double cw = c.rng.Uniform(480, 560);
  // The box is just 40 high while the car is at least 216, so it limits where the base of a prop
  // may stand and not the space the prop fills. The car thus stands at the very front.
  k.Place({Kind::Car, cw, cw * 0.45}, Box{10, H - 60, W - 10, H - 20});
  const double bw = c.rng.Uniform(360, 440);
  // The workbench appears in 7 of 10 garages on average. Its base is at floorY + 80 and its height
  // 170, so the top lies 90 above the floor line, against the back wall.
  if (c.rng.Chance(0.7)) TableWith(k, c.rng.Uniform(20, W - bw - 20), floorY + 80, bw, 170, {{Kind::Pot, 100, 70}, {Kind::Jar, 56, 70}, {Kind::Lamp, 100, 140}, {Kind::Mug, 56, 56}}, 3, c.Jitter(Rgb::Hex(0x7d5538), 6));
  k.Scatter({{Kind::Bicycle, 200, 120}, {Kind::Barrel, 90, 120, {0x3d5a80, 0xe4572e, 0x7d5538}}, {Kind::Crate, 130, 100, {0x4d7ea8, 0x8cc43c}, 0x9c6b45}, {Kind::Bin, 70, 90}, {Kind::WateringCan, 110, 90}, kDog},
            floorY + 100, H - 10, floorY - 300, 8 + int(4 * c.t), 4);
  k.Finish(first);
}

// An even chance picks one of two layouts, each with its own floor line, mark and Finish call. In
// one the counter fills part of the room's width, in the other it runs across the whole picture.
// Both share the loaves menu.
void BakeryShop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Morning, D::Day}, {S::Spring, S::Autumn, S::Winter}, 0.2);
  const Menu loaves = {{Kind::Crate, 140, 95, kBread, 0xb07a50}, {Kind::Teapot, 100, 80}, {Kind::FruitBowl, 130, 80}, {Kind::Vase, 50, 100, kPots}, {Kind::Candle, 30, 60}};
  if (c.rng.Chance(0.5)) {
    // Seen from the shop floor: the counter along one side, bread racks on the back wall.
    const double floorY = c.rng.Uniform(0.55, 0.66) * H;
    k.Room(floorY, {0xf6e6cc, 0xf3dcd4, 0xe9e4dc, 0xd8e8dc}, kWoods);
    const bool left = c.rng.Chance(0.5);
    // The counter touches the picture edge on its side and takes 40 to 55 percent of the width.
    // Nearly everything else in this branch is measured from cx, cw and ctop.
    const double cw = c.rng.Uniform(0.4, 0.55) * W, cx = left ? 0 : W - cw, ctop = floorY - 150;
    // The racks get the wall beside the counter, with 30 units free at both ends. If W were 1000
    // and cw 500, they would run from 530 to 970 with the counter on the left, or from 30 to 470
    // with it on the right.
    const double rx0 = left ? cw + 30 : 30, rx1 = left ? W - 30 : W - cw - 30;
    ShelfWall(k, rx0, rx1, 110, floorY - 80, 3, {{Kind::Crate, 110, 75, kBread, 0xb07a50}, {Kind::Jar, 50, 64, {}, 0xe8c060}, {Kind::Bottle, 34, 90, {0x9a5a30}, 0xf5ecd8}});
    k.Hang({{Kind::Clock, 80, 80}, {Kind::Frame, 120, 90, {0xb07a50}, 0xf5c9a8, 0xd9943a, 2}}, Box{cx + 20, 40, cx + cw - 20, ctop - 120}, 2, 1);
    c.Fixed(Kind::Counter, cx, ctop, cw, 200, k.Pick({0xf5f0e6, 0xd9a441, 0x7fb0a0}), Rgb::Hex(0xe8dcc8));
    // The reserved box leaves the top 16 units of the counter free and ends with it, since 16 +
    // 184 = 200. The goods stand at ctop + 4, above the reserved part.
    c.Reserve(Box::Of(cx, ctop + 16, cw, 184));
    k.Surface(cx + 20, cx + cw - 20, ctop + 4, loaves, 3 + int(c.t), 1);
    // The base lies 60 below the counter top and the figure is 240 high, so 180 units of it rise
    // above the counter edge.
    k.Character(cx + cw * c.rng.Uniform(0.3, 0.7), ctop + 60, 240);
    const int first = k.Mark();
    k.Scatter({{Kind::Crate, 130, 90, kBread, 0xb07a50}, {Kind::Bin, 70, 90}, kPlant, kDog, {Kind::Chair, 110, 190, kWoods}}, floorY + 60, H - 10, floorY - 300, 5 + int(2 * c.t), 3);
    k.People(1, H - 30, H - 5, 270, 320);
    k.Finish(first);
    // This layout is complete, mark and Finish included. Without the return, the second room would
    // be built over it.
    return;
  }
  const double counterY = c.rng.Uniform(0.56, 0.68) * H;
  // The floor line is counterY + 240, exactly where the 240 high counter ends, so counter and
  // floor meet without a strip of wall between them. The two numbers have to change together.
  k.Room(counterY + 240, {0xf6e6cc, 0xf3dcd4, 0xe9e4dc, 0xd8e8dc}, kWoods, false, false);
  ShelfWall(k, c.rng.Uniform(20, 160), c.rng.Uniform(W - 160, W - 20), 120, counterY - 60, 2,
            {{Kind::Crate, 120, 80, kBread, 0xb07a50}, {Kind::Jar, 50, 64, {}, 0xe8c060}, {Kind::Plate, 80, 30}, {Kind::Bottle, 34, 90, {0x9a5a30}, 0xf5ecd8}});
  c.Fixed(Kind::Counter, 0, counterY, W, 240, k.Pick({0xf5f0e6, 0xd9a441, 0x7fb0a0}), Rgb::Hex(0xe8dcc8));
  c.Reserve(Box::Of(0, counterY + 16, W, 224));
  // The mark is set before the goods on the counter here, while the other layout sets it after
  // them, so in this one the goods are part of the range given to Finish.
  const int first = k.Mark();
  k.Surface(20, W - 20, counterY + 4, loaves, 5 + int(2 * c.t), 2);
  k.Hang({{Kind::Clock, 80, 80}, {Kind::Frame, 120, 90, {0xb07a50}, 0xf5c9a8, 0xd9943a, 2}}, Box{20, 10, W - 20, 110}, 2, 1);
  k.Finish(first);
}

// Shelving units of equal width are spread over the picture, and each is a cabinet with a
// ShelfWall of goods on it.
void SupermarketAisle(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day}, {S::Summer}, 0);
  const double floorY = c.rng.Uniform(0.78, 0.86) * H;
  k.Room(floorY, {0xf0f0ec, 0xe8eef0}, kTileFloors, true);
  // Shelving units in a row, each full of goods.
  const int units = c.rng.Int(2, 3);
  // There is a gap before, between and after the units, hence units + 1 gaps. If W were 1000, 3
  // units with a gap of 40 would each get (1000 - 160) / 3 = 280 and start at 40, 360 and 680, the
  // last ending at 960.
  const double gap = c.rng.Uniform(40, 140), uw = (W - gap * (units + 1)) / units;
  for (int u = 0; u < units; ++u) {
    const double x = gap + u * (uw + gap);
    // The cabinet is 10 wider than its shelves on both sides. As the gap is at least 40,
    // neighbouring cabinets still keep 20 or more between them. Its height is measured from y =
    // 80, which puts its foot at floorY + 20.
    c.Fixed(Kind::Cabinet, x - 10, 80, uw + 20, floorY - 60, k.Pick({0xe4572e, 0x29a19c, 0x4d7ea8, 0xf2f0ea}));
    // Units with an odd index get bottles and jars, the others fruit crates, jars and apples, so
    // neighbours differ.
    const Menu goods = u % 2 ? Menu{{Kind::Bottle, 36, 100, {0x29a19c, 0xd1495b, 0x4d7ea8, 0xf2c14e}, 0xf5ecd8}, {Kind::Jar, 50, 64}}
                             : Menu{{Kind::Crate, 110, 75, kFruit, 0xd4a76f}, {Kind::Jar, 56, 70}, {Kind::Apple, 46, 46, kFruit}};
    ShelfWall(k, x, x + uw, 140, floorY - 100, 3, goods);
  }
  const int first = k.Mark();
  k.Character(c.rng.Uniform(0.2, 0.8) * W, H - 20, c.rng.Uniform(330, 380));
  k.Scatter({{Kind::Crate, 150, 110, kFruit, 0xd4a76f}, {Kind::Bin, 80, 100, {0x4d7ea8}}, {Kind::Bottle, 40, 110, {0x29a19c}, 0xf5ecd8}}, floorY + 60, H - 10, floorY - 300, 4 + int(2 * c.t), 3);
  k.Finish(first);
}

// The shop front and its awning form the backdrop; the display table and the flowers then stand on
// the pavement before it. Many sizes are offsets from street, the line where building and pavement
// meet.
void FlowerShop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Spring, S::Summer, S::Autumn}, 0.15);
  const double street = c.rng.Uniform(0.62, 0.74) * H;
  k.Sky(200, street);
  // The building may stick out by up to 100 units over either picture edge.
  const double bw = c.rng.Uniform(700, 900), bx = c.rng.Uniform(-100, W - bw + 100);
  // The front is 0.62 * H high and stands on street, which is never above 0.62 * H, so the roof
  // does not leave the picture. The same height is repeated for the footing and the hanging area
  // below and must be changed in all of them.
  c.Fixed(Kind::Building, bx, street - 0.62 * H, bw, 0.62 * H, k.Pick({0xe8c9a0, 0xc9dbe0, 0xe6b8a8, 0xf0e2b8}), Rgb::Hex(0xf5f0e8), k.Pick(kFabric));
  // Keeps a 120 by 180 patch at the foot of the front clear, centred at 68 percent of its width.
  // SnowyStreet reserves the same patch on its houses.
  c.Reserve(Box::Of(bx + bw * 0.68 - 60, street - 180, 120, 180));
  c.Object(Kind::Awning, bx + bw * 0.05, street - 250, bw * 0.55, 100, k.Bright(), Rgb::Hex(0xf5f0e8));
  k.Land(street, 2);
  const int first = k.Mark();
  // A new layer is begun once the house front and the ground are in place and before the first
  // thing is put on the pavement. CafeTerrace and SnowyStreet do this at the same point.
  c.BeginLayer();
  // A long table of vases and pots before the shop, buckets of flowers on the pavement.
  const double tx = c.rng.Uniform(20, 200), tableY = street + 120;
  TableWith(k, tx, tableY, W - tx - c.rng.Uniform(20, 200), 90, {{Kind::Vase, 60, 120, kPots}, {Kind::PottedPlant, 80, 120, kPots, 0x4f9a55, 0, 3}, {Kind::Tulip, 44, 100, {0xd1495b, 0xf28f3b}, 0, 0x4f8a4a},
                                                               {Kind::Flower, 60, 110, {0xe4572e, 0xf2c14e, 0xffffff}, 0xffd54f, 0x4f8a4a}}, 8 + int(3 * c.t), c.Jitter(Rgb::Hex(0xc9955f), 6));
  // Flowers have a call and a count of their own, so their number does not depend on how the mixed
  // things in the next call turn out.
  k.Scatter(kFlowersL, tableY + 130, H - 10, street - 300, 8 + int(4 * c.t), 4);
  k.Scatter({{Kind::WateringCan, 110, 90}, {Kind::Bicycle, 200, 120}, kPlant, kDog, {Kind::Planter, 200, 70, kWoods}, {Kind::Crate, 130, 90, kFruit, 0xc9955f},
             {Kind::Vase, 70, 130, kPots}},
            tableY + 130, H - 10, street - 300, 5 + int(3 * c.t), 3);
  // The front is a plain building and not a wall made by Room, so its rectangle is registered as a
  // kWall footing by hand. This has to precede the Hang call, which works inside that rectangle.
  c.scene.AddFooting(kWall, Box{bx, street - 0.62 * H, bx + bw, street});  // the shop front
  // The area ends at street - 280, 30 above the top of the awning at street - 250.
  k.Hang({{Kind::Planter, 150, 50, kWoods}, {Kind::Bird, 60, 48, {}, 0xf0d8b0}, {Kind::Clock, 70, 70}}, Box{bx + 20, street - 0.62 * H + 30, bx + bw - 20, street - 280}, 3 + int(2 * c.t), 1);
  k.Finish(first);
}

// A closed row of houses makes the backdrop, and up to three tables are spread over the ground in
// front, one for each third of the width.
void CafeTerrace(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn}, 0.1);
  const double street = c.rng.Uniform(0.42, 0.66) * H;
  k.Sky(200, street);
  double x = c.rng.Uniform(-60, 0);
  // Houses are set edge to edge from a start at or just left of 0 until the picture is filled; the
  // last may run past W. Since a house is at least 300 wide, the loop is sure to end.
  while (x < W) {
    const double bw = c.rng.Uniform(300, 420), bh = c.rng.Uniform(0.35, 0.5) * H;
    c.Fixed(Kind::Building, x, street - bh, bw, bh, k.Pick({0xe8c9a0, 0xc9dbe0, 0xe6b8a8, 0xf0e2b8, 0xd0c4d8}), Rgb::Hex(0xf5f0e8), k.Pick(kFabric));
    c.Object(Kind::Awning, x + bw * 0.06, street - 220, bw * 0.5, 80, k.Bright(), Rgb::Hex(0xf5f0e8));
    x += bw;
  }
  k.Land(street, 2);
  const int first = k.Mark();
  c.BeginLayer();
  for (int t = 0; t < 3; ++t) {
    // Each table is centred in its third and then shifted a little. Table 0 aims at W / 6, table 1
    // at W / 2 and table 2 at 5 * W / 6. ty is the base of the table, not its top.
    const double tw = c.rng.Uniform(200, 240), tx = (t + 0.5) / 3 * W - tw / 2 + c.rng.Bell() * 40, ty = street + c.rng.Uniform(180, 320);
    // The tested box is the rectangle TableWith will fill, 130 high above ty, with a margin of 10.
    // If it is taken, this table is dropped along with its parasol and chair, so a terrace can
    // have fewer than three.
    if (!c.IsFree(Box::Of(tx, ty - 130, tw, 130), 10)) continue;
    TableWith(k, tx, ty, tw, 130, {{Kind::Mug, 56, 56}, {Kind::Teapot, 100, 80}, {Kind::Vase, 44, 90, kPots}, {Kind::Plate, 70, 30}}, 2, Rgb::Hex(0xf5f0e6));
    // The parasol's lower edge meets the table top at ty - 130, and it reaches 30 past the table
    // on both sides.
    if (c.rng.Chance(0.5)) c.Object(Kind::Parasol, tx - 30, ty - 130 - 250, tw + 60, 250, k.Bright());
    k.PlaceAt({Kind::Chair, 100, 170, {0x2f2f35, 0x29a19c, 0xe4572e}}, tx - 90, ty + 20);
  }
  k.Scatter({kPlant, kDog, {Kind::Bicycle, 200, 120}, {Kind::StreetLamp, 110, 320, {0x2f3a40}}, {Kind::Bin, 70, 100, {0x3f7f5a}}}, street + 100, H - 10, street - 300, 5 + int(3 * c.t), 3);
  k.People(1, H - 30, H - 5, 300, 340);
  k.Finish(first);
}

// Tiled wall, counter, stove and floor are stacked by fixed offsets from counterY, and the pots
// and plates then line the counter top.
void RestaurantKitchen(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Night}, {S::Summer}, 0);
  const double counterY = c.rng.Uniform(0.46, 0.68) * H;
  // White tiles, or a darker tiled wall that makes the steel shine.
  const Rgb tiles = c.rng.Chance(0.4) ? k.Pick({0x2f4f4a, 0x3a3a44, 0x34506e}) : k.Pick({0xf4f1ea, 0xcfe3e0, 0xe8e8e8});
  // The wall tiles reach down to counterY + 200, the foot of the counter, and the floor tiles
  // start there. The line colour is derived from the tile colour, so dark tiles get darker joints
  // than white ones.
  c.Fixed(Kind::Tiles, 0, 0, W, counterY + 200, tiles, tiles.Lighter(0.2).Mix(Rgb::Hex(0xd8d2c8), 0.5), {}, 1);
  c.Fixed(Kind::Tiles, 0, counterY + 200, W, H - counterY - 200, Rgb::Hex(0x9a9490), Rgb::Hex(0x6a6460), {}, 0);
  // With a single row, the shelf lands halfway between 90 and counterY - 260. A counter at 600
  // gives 90 to 340 and so a shelf at 215.
  ShelfWall(k, 20, W - 20, 90, counterY - 260, 1, kPantry);
  // Four pans go one by one into the band between shelf and counter, from counterY - 230 to
  // counterY - 100. The flag i == 3 is set for the last of them alone.
  for (int i = 0; i < 4; ++i) {
    const double s = c.rng.Uniform(110, 140) * c.Small();
    c.Scatter(Kind::Pan, Box{20, counterY - 230, W - 20, counterY - 100}, s, s * 0.6, c.Jitter(Rgb::Hex(0x5a5f66), 6), {}, {}, 0, i == 3, Anchor::Centre, 14);
  }
  c.Fixed(Kind::Counter, 0, counterY, W, 200, Rgb::Hex(0xc8ccd0), Rgb::Hex(0xe0e4e8));
  const double stoveW = 300, stoveX = c.rng.Uniform(40, W - stoveW - 40);
  // The stove is set into the counter: it begins 16 below the top and ends at counterY + 186,
  // inside the counter's 200.
  c.Fixed(Kind::Stove, stoveX, counterY + 16, stoveW, 170, Rgb::Hex(0xdfe3e6));
  c.Reserve(Box::Of(0, counterY + 16, W, 184));
  const int first = k.Mark();
  k.Surface(20, W - 20, counterY + 4, {{Kind::Pot, 150, 100}, {Kind::Pot, 120, 90}, {Kind::Kettle, 95, 110}, {Kind::Utensils, 70, 120}, {Kind::Plate, 90, 36}, {Kind::Bowl, 100, 70, {0xf5f0e6, 0x29a19c}}},
            6 + int(2 * c.t), 2);
  k.Character(c.rng.Uniform(0.2, 0.8) * W, counterY + 60, 330);
  k.Finish(first);
}

// The viewpoint decides the floor line and the number of desk rows. Desks are set out on a grid,
// smaller towards the back, and a desk whose place is taken is left out.
void Classroom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning}, {S::Spring, S::Autumn, S::Winter}, 0);
  // From the front row, or from the back of the room looking over three rows of desks.
  const bool back = c.rng.Chance(0.5);
  // Seen from the back, the floor begins higher up in the picture, which gives the depth needed
  // for three rows instead of two.
  const double floorY = (back ? c.rng.Uniform(0.36, 0.44) : c.rng.Uniform(0.5, 0.62)) * H;
  k.Room(floorY, kWalls, kWoods);
  const double bw = c.rng.Uniform(440, 560), bx = c.rng.Uniform(0.05, 0.95) * (W - bw);
  c.Object(Kind::Blackboard, bx, c.rng.Uniform(70, 110), bw, floorY * 0.5, k.Pick({0x2f5a48, 0x2a2a2e}), Rgb::Hex(0xb07a50));
  k.Hang(kWallArt, Box{20, 20, W - 20, floorY - 40}, 3, 1);
  const int first = k.Mark();
  const int rows = back ? 3 : 2, cols = c.rng.Int(2, 3);
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col) {
      // near runs from 0 for the back row to 1 for the front one. Three rows get the scales 0.75,
      // 0.875 and 1, so desks 172.5, 201.25 and 230 wide. The division needs at least two rows;
      // with one it would be 0 / 0.
      const double near = double(r) / (rows - 1), s = 0.75 + 0.25 * near, dw = 230 * s, dh = 140 * s;
      // The back row stands 45 percent down the floor and the front row at H - 40, with the others
      // evenly between. For H = 1000 and floorY = 400 the bases are 670, 815 and 960. The middle
      // desks then start at 692.5 and the front ones at 820, so the rows stay clear of each other.
      const double y = floorY + (H - floorY) * 0.45 + (H - 40 - floorY - (H - floorY) * 0.45) * near;
      const double x = (col + 0.5) / cols * W - dw / 2 + c.rng.Bell() * 30;
      if (c.IsFree(Box::Of(x, y - dh, dw, dh), 0))
        TableWith(k, x, y, dw, dh, {{Kind::BookStack, 90, 55}, {Kind::Book, 30, 80}, {Kind::Apple, 44, 44, {0xd8322f}}, {Kind::Mug, 50, 50}, {Kind::Laptop, 130, 80}}, 1, c.Jitter(Rgb::Hex(0xd4a76f), 6));
    }
  // The count is a plain 4 and does not grow with c.t, as the desks take up much of the floor.
  k.Scatter({{Kind::Toy, 60, 60}, {Kind::BookStack, 100, 60}, {Kind::Bin, 70, 90}, kPlant}, floorY + 40, H - 10, floorY - 300, 4, 2);
  k.Finish(first);
}

// Trees are placed, coloured and sorted before the fence and the foreground. The slide and the
// bench come ahead of the small toys, while there is still space for them.
void Playground(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.15);
  const double horizon = k.Open(0.22, 0.5, c.rng.Chance(0.5) ? Kit::kCity : Kit::kNoFar);
  const int far = k.Mark();
  for (int i = 0; i < 4; ++i) k.Place({Kind::Tree, 220, 250, {}, 0x7a5a40, 0xe53935}, Box{10, horizon + 40, W - 10, horizon + 80}, false);
  // The trees were placed with an empty colour list, and their main colour is set here, varied
  // from tree to tree. The loop covers the whole scene, so it also recolours trees that were added
  // before the far mark.
  for (Item& it : c.scene.items) if (it.kind == Kind::Tree) it.c[0] = c.Jitter(k.Foliage(), 8, 0.04);
  // The trees got random bases between horizon + 40 and horizon + 80, in no particular order.
  // Sorting from the far mark puts them in depth order, and doing so now keeps the fence and later
  // items out of it.
  c.SortByDepth(far);
  // A fence round the playground, or the open park beyond it.
  if (c.rng.Chance(0.6)) c.Fixed(Kind::Fence, 0, horizon + 40, W, 90, k.Pick({0xf5efe2, 0x3a5a48, 0x4d7ea8}));
  const int first = k.Mark();
  const double sw = c.rng.Uniform(340, 420);
  k.Place({Kind::Slide, sw, sw * 0.7, {0xe4572e, 0xf2c14e, 0x29a19c}}, Box{20, horizon + 280, W - 20, horizon + 360});
  k.Place({Kind::Bench, 250, 110, kWoods}, Box{20, horizon + 200, W - 20, horizon + 260});
  k.Scatter({{Kind::BeachBall, 80, 80}, {Kind::Toy, 70, 70}, kDog, {Kind::Bin, 70, 100, {0x3f7f5a}}, {Kind::Bicycle, 190, 115}, {Kind::Kite, 80, 130}, {Kind::Balloon, 50, 100}},
            horizon + 160, H - 10, horizon, 14 + int(6 * c.t), 4);
  k.Hang({{Kind::Bird, 60, 48, {}, 0xf0d8b0}, {Kind::Kite, 80, 130}, {Kind::Balloon, 50, 100}}, Box{30, 30, W - 30, horizon - 30}, 3, 1);
  k.People(c.rng.Int(1, 2), H - 40, H - 5, 280, 330);
  k.Finish(first);
}

// One of three views is drawn, and it sets the horizon, the number of trees and the size and place
// of the rug. The food is lined up on the rug; flowers and animals go on the grass around it.
void Picnic(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn}, 0.05);
  // Sitting on the rug with the hills far off, looking down on it from a bank, or lying back
  // under a wide sky.
  const int view = c.rng.Int(0, 2);
  // A larger fraction puts the horizon lower in the picture. View 1 looks down and leaves little
  // sky, view 2 looks up and leaves little ground, and view 0 lies between them.
  const double horizon = view == 0 ? k.Open(0.35, 0.5, c.rng.Chance(0.5) ? Kit::kMountains : Kit::kHills)
                         : view == 1 ? k.Open(0.16, 0.26, Kit::kHills)
                                     : k.Open(0.56, 0.62, c.rng.Chance(0.5) ? Kit::kMountains : Kit::kHills);
  const int far = k.Mark();
  for (int i = 0; i < (view == 2 ? 2 : 3); ++i) k.Place({Kind::Tree, 260, 300, {0x5f9e4f}, 0x7a5a40, 0xe53935}, Box{10, horizon + 40, W - 10, horizon + 120}, false);
  c.SortByDepth(far);
  // Seen from above, the rug is 1.3 times as wide, up to 910. The range for rx then needs W to be
  // at least 990.
  const double rw = c.rng.Uniform(560, 700) * (view == 1 ? 1.3 : 1.0), rx = c.rng.Uniform(40, W - rw - 40);
  // View 2 has its horizon so low that horizon + 260 can pass H - 200 and leave no range to draw
  // from: with H = 1000 and a horizon of 600 that would be 860 to 800. It therefore uses a fixed
  // band near the bottom edge.
  const double ry = view == 2 ? c.rng.Uniform(H - 240, H - 200) : c.rng.Uniform(horizon + 260, H - 200);
  // The height is cut so that the rug ends at least 20 above the picture's edge. With ry = H - 200
  // it is 180 high instead of 220.
  c.Fixed(Kind::Rug, rx, ry, rw, std::min(220.0, H - ry - 20), k.Pick({0xd1495b, 0x4d7ea8, 0x7fb069}), Rgb::Hex(0xf5f0e8));
  // Just a strip 40 high is reserved, starting at ry + 60, the line on which the food stands. The
  // rest of the rug is not reserved.
  c.Reserve(Box::Of(rx, ry + 60, rw, 40));
  const int first = k.Mark();
  k.Surface(rx + 20, rx + rw - 20, ry + 60, {{Kind::Crate, 150, 110, kFruit, 0xc9955f}, {Kind::FruitBowl, 130, 80}, {Kind::Apple, 50, 50, kFruit}, {Kind::Mug, 56, 56},
                                              {Kind::Teapot, 100, 80}, {Kind::Bottle, 36, 110, {0x4f8a5a, 0xd1495b}, 0xf5ecd8}, {Kind::Plate, 80, 30}}, 5 + int(2 * c.t), 2);
  k.Scatter(kFlowersL, horizon + 150, H - 10, horizon, 8 + int(4 * c.t), 4);
  k.Scatter({kDog, {Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}, {Kind::Bird, 60, 48, {}, 0xf0d8b0}, {Kind::Kite, 80, 130}, kCat,
             {Kind::BeachBall, 80, 80}, {Kind::Rock, 100, 60, kStoneL}},
            horizon + 150, H - 10, horizon, 6 + int(4 * c.t), 3);
  k.Hang({{Kind::Bird, 60, 48, {}, 0xf0d8b0}, {Kind::Balloon, 50, 100}, {Kind::Kite, 80, 130}}, Box{30, 30, W - 30, horizon - 60}, 2, 1);
  k.Finish(first);
}

// The barn stands at one side and the fence crosses the full width, while the sheep are kept to
// the ground below the fence.
void Farmyard(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double horizon = k.Open(0.3, 0.44, Kit::kHills);
  const double bw = c.rng.Uniform(340, 420), bx = c.rng.Chance(0.5) ? c.rng.Uniform(20, 120) : W - bw - c.rng.Uniform(20, 120);
  // The barn is square with its base at horizon + 180. The fence, added next, starts at horizon +
  // 170 and so overlaps its foot by 10.
  c.Object(Kind::Shed, bx, horizon + 180 - bw, bw, bw, k.Pick({0xb8382f, 0xa83a2a, 0x8a5a3c}), Rgb::Hex(0xf5f0e8));
  c.Fixed(Kind::Fence, 0, horizon + 170, W, 90, Rgb::Hex(0xd8c8a8));
  const int first = k.Mark();
  // The fence ends at horizon + 260, and the sheep stand at horizon + 300 or lower, which puts
  // them on the near side of it.
  for (int i = 0; i < 4; ++i) k.Place({Kind::Sheep, 150, 110, {0xf5f5f0, 0xe8e4dc, 0x3a3436}}, Box{20, horizon + 300, W - 20, H - 40}, i == 3);
  k.Scatter({{Kind::Barrel, 90, 120, {0x9c6b45}}, {Kind::Crate, 140, 100, {0xe4572e, 0xf2a83a, 0x8cc43c}, 0x9c6b45}, {Kind::Bird, 60, 48, {0xf5f0e8, 0x8a6a50}, 0xe4572e},
             {Kind::WateringCan, 110, 90}, kDog, kCat, {Kind::Rock, 100, 60, kStoneL}},
            horizon + 280, H - 10, horizon, 9 + int(5 * c.t), 4);
  k.Finish(first);
}

// The back wall is made of windows set side by side, with two long tables of plants before it. The
// glass colour depends on the time of day, so ChooseLook must have run first.
void Greenhouse(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.6, 0.8) * H;
  k.Sky(floorY, floorY, false);
  // The glass shows the sky of the hour; the frames are white or dark green.
  const Rgb glass = c.Jitter(Rgb::Hex(k.look.time == D::Sunset ? 0xf5c0a0 : k.Night() ? 0x5a5a9a : 0xc8e4f0), 6);
  const Rgb frame = c.rng.Chance(0.6) ? Rgb::Hex(0xf0f4f0) : Rgb::Hex(0x2f5a48);
  const int panes = c.rng.Int(2, 6);
  for (int i = 0; i < panes; ++i) {
    // The panes share the width exactly: if W were 1200, 4 panes would be 300 each, at 0, 300, 600
    // and 900.
    const double pw = W / panes;
    // The panes all use the same frame and glass colours, while the third colour is varied from
    // pane to pane and is darker at night.
    c.Fixed(Kind::Window, i * pw, 0, pw, floorY, frame, glass, c.Jitter(k.Night() ? Rgb::Hex(0x3a5a4a) : Rgb::Hex(0x8fbf6a), 8), 1);
  }
  c.Fixed(Kind::Tiles, 0, floorY, W, H - floorY, Rgb::Hex(0xb8a890), Rgb::Hex(0x8a7a68), {}, 1);
  const int first = k.Mark();
  // The first table stands at the back, 110 high with its base just past the floor line; the
  // second stands at the bottom edge and is 150 high, which makes it look nearer.
  for (int r = 0; r < 2; ++r) {
    const double y = r ? H - 30 : floorY + 40, tx = c.rng.Uniform(20, 240), tw = W - tx - c.rng.Uniform(20, 240);
    TableWith(k, tx, y, tw, r ? 150 : 110, {{Kind::PottedPlant, 90, 130, kPots, 0x4f9a55, 0, 3}, {Kind::PottedPlant, 70, 100, kPots, 0x5f9e5a, 0, 3}, {Kind::Tulip, 44, 100, {0xd1495b, 0xf28f3b}, 0, 0x4f8a4a},
                                             {Kind::WateringCan, 100, 80}, {Kind::Flower, 56, 100, {0xe4572e, 0xf2c14e}, 0xffd54f, 0x4f8a4a}},
              5 + int(2 * c.t), c.Jitter(Rgb::Hex(0x9c6b45), 6));
  }
  k.Hang({{Kind::Butterfly, 60, 48, {}, 0xffffff, 0, 1, Anchor::Centre}, {Kind::Bird, 60, 48, {}, 0xf0d8b0}}, Box{20, 20, W - 20, floorY - 160}, 3, 1);
  k.Scatter({{Kind::WateringCan, 110, 90}, {Kind::Crate, 130, 100, kPots, 0x9c6b45}, kCat, kPlant, {Kind::Bin, 70, 90, {0x7fb069}}}, floorY + 60, H - 10, floorY - 300, 6 + int(2 * c.t), 3);
  k.Finish(first);
}

// Sky, sea and sand are laid from back to front, then the huts are set up either as a row running
// into the distance or side by side.
void BeachHuts(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Summer, S::Spring}, 0.05);
  const double horizon = c.rng.Uniform(0.3, 0.44) * H;
  k.Sky(horizon, horizon + 10);
  const double shore = horizon + c.rng.Uniform(90, 170);
  // The sea goes 20 units past the shore line and the land, added next, begins at the shore, so no
  // gap can show between them.
  k.SeaBand(horizon, shore + 20);
  k.Land(shore, 1);
  const int first = k.Mark();
  const int huts = c.rng.Int(3, 4);
  // Room is kept for one hut and a 20 unit gap each, so the last hut of the straight row ends at W
  // - 20 or earlier. x0 is drawn even when the row in perspective is chosen, which does not use
  // it.
  const double hw = c.rng.Uniform(190, 230), x0 = c.rng.Uniform(20, W - huts * (hw + 20));
  const std::vector<uint32_t> paint = {0x4d7ea8, 0xe4572e, 0xf2c14e, 0x29a19c, 0xe0a3a0};
  if (c.rng.Chance(0.5)) {
    // Seen along the row from its near end: each hut further off and smaller than the last.
    const bool left = c.rng.Chance(0.5);
    // x is measured from the near end of the row, whichever side that is. This view has one hut
    // more than the straight one, as the far huts take little space.
    double x = 20;
    for (int i = 0; i < huts + 1; ++i) {
      // Each hut is 0.74 times the size of the one before. With hw = 200 the widths are 260,
      // 192.4, 142.4 and so on, and the bases rise from shore + 420 to about shore + 321 and shore
      // + 248. The cap at H - 20 keeps the near huts inside the picture.
      const double s = std::pow(0.74, i), w = hw * 1.3 * s, bottom = std::min(H - 20, shore + 40 + 380 * s);
      // For a row starting on the right, the position is mirrored: the hut's own width comes off
      // as well, because x is its left edge.
      c.Object(Kind::Shed, left ? x : W - x - w, bottom - w, w, w, k.Pick(paint), Rgb::Hex(0xf5f0e8));
      // The gap shrinks along with the huts. With hw = 200 the first three start at 20, 288 and
      // about 486.
      x += w + 8 * s;
    }
  } else {
    for (int i = 0; i < huts; ++i) c.Object(Kind::Shed, x0 + i * (hw + 20), shore + 200 - hw, hw, hw, k.Pick(paint), Rgb::Hex(0xf5f0e8));
  }
  k.Place({Kind::Parasol, 240, 250}, Box{20, shore + 320, W - 20, H - 60});
  k.Scatter({{Kind::BeachBall, 80, 80}, {Kind::Shell, 60, 50, {0xffb3a7, 0xfff0e0}}, {Kind::Crate, 120, 90, kFruit, 0xd4a76f}, kDog, {Kind::Bin, 70, 100, {0x29a19c}},
             {Kind::Bird, 60, 48, {0xf5f5f0}, 0xf0d8b0}, {Kind::Bicycle, 190, 115}},
            shore + 120, H - 10, horizon, 14 + int(6 * c.t), 4);
  k.Hang({{Kind::Bird, 60, 48, {0xf5f5f0}, 0xf0d8b0}, {Kind::Kite, 80, 130}, {Kind::Boat, 120, 100, {}, 0x8a5a3c, 0, 1, Anchor::Centre}}, Box{30, 30, W - 30, shore - 20}, 3, 1);
  k.Finish(first);
}

// Pines make the far edge of the clearing and are sorted on their own; tents, car and camping
// things come after the second mark.
void Campsite(Composer& c) {
  Kit k(c);
  // Night is listed twice and so fills two of the six entries.
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk, D::Night, D::Night}, {S::Summer, S::Autumn, S::Spring}, 0.1);
  const double horizon = k.Open(0.36, 0.5, Kit::kMountains);
  const int far = k.Mark();
  for (int i = 0; i < 6; ++i) k.Place({Kind::PineTree, 120, 210, {0x2f7f5b, 0x3a8a4a}, 0x7a4a3a}, Box{10, horizon + 40, W - 10, horizon + 140}, i == 5);
  c.SortByDepth(far);
  const int first = k.Mark();
  for (int i = 0; i < 2; ++i) k.Place({Kind::Tent, 300, 210, {0xf28f3b, 0x4d7ea8, 0x7fb069, 0xe4572e}}, Box{20, horizon + 220, W - 20, horizon + 300});
  // The car's base is kept to horizon + 160 to 200, above the tents' 220 to 300, so it is parked
  // behind them even though it is added later.
  k.Place({Kind::Car, 360, 160}, Box{20, horizon + 160, W - 20, horizon + 200}, false);
  k.Scatter({{Kind::Pot, 110, 80}, {Kind::Mug, 56, 56}, {Kind::Rock, 100, 60, kStoneL}, {Kind::Crate, 130, 100, kFruit, 0x9c6b45}, {Kind::Lamp, 80, 120}, kDog,
             {Kind::Bicycle, 190, 115}, {Kind::Bottle, 36, 110, {0x4f8a5a}, 0xf5ecd8}},
            horizon + 300, H - 10, horizon, 11 + int(5 * c.t), 4);
  k.Finish(first);
}

// The reception counter, with its clocks above and its lamps on top, is complete before the mark.
// The sofa, the luggage and the guest belong to the foreground.
void HotelLobby(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.1);
  const double floorY = c.rng.Uniform(0.6, 0.72) * H;
  k.Room(floorY, {0xe8dcc4, 0xd8c8b0, 0xc8b89c, 0xdcd4e4}, kTileFloors, true);
  const double cw = c.rng.Uniform(520, 640), cx = c.rng.Uniform(40, W - cw - 40);
  k.Hang({{Kind::Clock, 90, 90}, {Kind::Clock, 80, 80}, {Kind::Frame, 160, 120, {0xc9955f}, 0x9ccbe8, 0x7fb069, 2}}, Box{cx, 40, cx + cw, floorY - 260}, 3, 1);
  // The counter runs from floorY - 180 to floorY + 40. The reserved box below starts 16 lower and
  // ends at the same line, and the things on top stand 4 below the edge, so these offsets belong
  // together.
  c.Fixed(Kind::Counter, cx, floorY - 180, cw, 220, k.Pick({0x7d5538, 0x9c6b45, 0x34506e}), Rgb::Hex(0xe8dcc8));
  c.Reserve(Box::Of(cx, floorY - 164, cw, 204));
  k.Surface(cx + 20, cx + cw - 20, floorY - 176, {{Kind::Lamp, 100, 140}, {Kind::Vase, 60, 120, kPots}, {Kind::BookStack, 100, 60}, {Kind::Laptop, 140, 90}}, 3 + int(c.t), 1);
  const int first = k.Mark();
  const double sw = c.rng.Uniform(420, 500);
  k.Place({Kind::Sofa, sw, sw * 0.45, kFabric, 0xe0a3a0}, Box{20, H - 40, W - 20, H - 10});
  k.Scatter({kPlant, {Kind::FloorLamp, 160, 340, kFabric, 0x3a3a40}, {Kind::Crate, 130, 100, {0x8e6c8a, 0x4d7ea8}, 0x7d5538}, {Kind::Bin, 70, 90}, kDog}, floorY + 80, H - 10, floorY - 300, 6 + int(3 * c.t), 3);
  k.Character(c.rng.Uniform(0.2, 0.8) * W, H - 30, 320);
  k.Finish(first);
}

// One draw picks one of three views of the carriage: down the aisle, a seat by a wide window, or a
// side view with a row of windows. The menus, the seat colour and the floor colour are chosen
// before that and shared by the views.
void TrainCarriage(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.1);
  const Menu luggage = {{Kind::Crate, 120, 70, kFabric, 0x5c7a8a}, {Kind::BookStack, 90, 50}, {Kind::Toy, 60, 50}, {Kind::Bottle, 30, 70, {0x29a19c}, 0xf5ecd8}};
  const Menu aboard = {{Kind::Mug, 56, 56}, {Kind::BookStack, 100, 60}, {Kind::Crate, 130, 100, kFabric, 0x5c7a8a}, kDog, {Kind::Toy, 60, 60}, {Kind::Bottle, 36, 100, {0x29a19c, 0xd1495b}, 0xf5ecd8}};
  // Picked once per scene. Sofas placed from a palette could come out in different colours, so the
  // first two views overwrite their main colour with this one.
  const Rgb seat = k.Pick({0x4d7ea8, 0xd1495b, 0x34506e, 0x7fb069});
  // Grey rubber, a patterned carpet in the line's colours or pale lino.
  const Rgb floor = k.Pick({0x6a6a70, 0x4d5a7a, 0x8a4a4a, 0xc8c0b0, 0xb8c4c8});
  // A single draw is compared twice, so the views get 34, 33 and 33 percent, provided Unit is even
  // over 0 to 1. The second test needs no lower bound because the first branch returns.
  const double aisle = c.rng.Unit();
  if (aisle < 0.34) {
    // Down the aisle: the seats' side walls run towards the viewer, the carriage's end door far off.
    const double floorY = c.rng.Uniform(0.42, 0.52) * H;
    const Rgb wall = k.Pick({0xd8dde8, 0xe8e0d0, 0xdfe8da, 0x7a8a9a});
    c.Fixed(Kind::Wall, 0, 0, W, floorY, wall, Rgb::Hex(0xb8c0c8), {}, 3);
    c.Fixed(Kind::Floor, 0, floorY, W, H - floorY, floor, floor.Darker(0.3));
    // a and b are the left and right edges of the end wall, measured in separately from both
    // sides. It is between 32 and 48 percent of the picture wide.
    const double a = c.rng.Uniform(0.26, 0.34) * W, b = W - c.rng.Uniform(0.26, 0.34) * W;
    k.SideWalls(floorY, a, b, c.rng.Uniform(0.7, 0.85), wall.Darker(c.rng.Uniform(0.2, 0.35)));
    // The window in the end wall keeps at least 30 units to either side and is at most 200 wide.
    const double ww = std::min(b - a - 60, 200.0);
    k.WindowAt((a + b) / 2 - ww / 2, floorY * 0.25, ww, floorY * 0.4);
    k.Hang({{Kind::Clock, 60, 60}}, Box{a + 10, 20, b - 10, floorY * 0.22}, 1, 0);
    const int first = k.Mark();
    const double sw = c.rng.Uniform(300, 380);
    // The left and right seats get separate x ranges, up to 46 percent and from 54 percent of the
    // width, which keeps the aisle between them.
    k.Place({Kind::Sofa, sw, sw * 0.55, {0x4d7ea8, 0xd1495b, 0x34506e, 0x7fb069}, 0xe0a3a0}, Box{0, H - 40, W * 0.46, H - 10});
    k.Place({Kind::Sofa, sw, sw * 0.55, {0x4d7ea8, 0xd1495b, 0x34506e, 0x7fb069}, 0xe0a3a0}, Box{W * 0.54, H - 40, W, H - 10});
    // This has to come after both sofas are placed, since it changes items already in the scene.
    for (Item& it : c.scene.items) if (it.kind == Kind::Sofa) it.c[0] = seat;
    // The last two arguments limit the loose things to the x range of the end wall, so they lie in
    // the aisle.
    k.Scatter(aboard, floorY + 80, H - 10, floorY - 300, 8 + int(5 * c.t), 3, a, b);
    k.Character(c.rng.Uniform(0.4, 0.6) * W, c.rng.Uniform(H - 160, H - 60), 320);
    k.Finish(first);
    return;
  }
  if (aisle < 0.67) {
    // A seat by the window: one wide window with the country going by, a small table under it.
    const double floorY = c.rng.Uniform(0.66, 0.76) * H;
    c.Fixed(Kind::Wall, 0, 0, W, floorY, k.Pick({0xd8dde8, 0xe8e0d0, 0xdfe8da, 0x7a8a9a}), Rgb::Hex(0xb8c0c8), {}, 3);
    c.Fixed(Kind::Floor, 0, floorY, W, H - floorY, floor, floor.Darker(0.3));
    // The height is worked out so that the window ends at floorY - 200, whatever wy is.
    const double ww = c.rng.Uniform(0.45, 0.62) * W, wx = c.rng.Uniform(0.04, 0.96) * (W - ww), wy = c.rng.Uniform(150, 220), wh = floorY - 200 - wy;
    k.WindowAt(wx, wy, ww, wh);
    c.Fixed(Kind::Shelf, 0, wy - 80, W, 26, Rgb::Hex(0xb9c0c8));
    // The rack is 26 thick; the lower 14 are reserved, from wy - 68 to wy - 54. The luggage stands
    // at wy - 79, just inside the top edge and above the reserved strip.
    c.Reserve(Box::Of(0, wy - 68, W, 14));
    k.Surface(10, W - 10, wy - 79, luggage, 4 + int(c.t * 2), 1);
    k.Hang({{Kind::Clock, 70, 70}, {Kind::Frame, 110, 70, {0x2f2f35}, 0x9ccbe8, 0xc8674a, 2}}, Box{10, wy + 20, W - 10, floorY - 120}, 2, 1);
    const int first = k.Mark();
    // The table is centred under the window and takes 60 percent of its width, but at most 420.
    // Its top ends up at floorY - 150, 50 below the window.
    const double tw = std::min(ww * 0.6, 420.0), tx = wx + ww / 2 - tw / 2;
    TableWith(k, tx, floorY + 40, tw, 190, {{Kind::Mug, 56, 56}, {Kind::Teapot, 100, 80}, {Kind::BookStack, 100, 60}, {Kind::Apple, 44, 44, {0xd8322f, 0x8cc43c}}, {Kind::Laptop, 130, 85}},
              3 + int(c.t), Rgb::Hex(0xe8e4dc));
    const double sw = c.rng.Uniform(300, 360);
    // The two seats flank the table with 10 units between. Their colour list is empty because the
    // loop after them sets the colour.
    k.PlaceAt({Kind::Sofa, sw, sw * 0.55, {}, 0xe0a3a0}, tx - sw - 10, floorY + 90);
    k.PlaceAt({Kind::Sofa, sw, sw * 0.55, {}, 0xe0a3a0}, tx + tw + 10, floorY + 90);
    for (Item& it : c.scene.items) if (it.kind == Kind::Sofa) it.c[0] = seat;
    k.Scatter(aboard, floorY + 110, H - 10, floorY - 300, 6 + int(4 * c.t), 3);
    k.Character(c.rng.Uniform(0.2, 0.8) * W, H - 20, 330);
    k.Finish(first);
    return;
  }
  const double floorY = c.rng.Uniform(0.72, 0.82) * H;
  c.Fixed(Kind::Wall, 0, 0, W, floorY, k.Pick({0xd8dde8, 0xe8e0d0, 0xdfe8da}), Rgb::Hex(0xb8c0c8), {}, 3);
  c.Fixed(Kind::Floor, 0, floorY, W, H - floorY, floor, floor.Darker(0.3));
  const int n = c.rng.Int(3, 4);
  const double ww = W / n * 0.7, top = c.rng.Uniform(110, 170);
  // The windows take 70 percent of a slot and start 15 percent into it, which centres them. If W
  // were 1200, 4 slots of 300 would hold windows 210 wide, the first at 45.
  for (int i = 0; i < n; ++i) k.WindowAt((i + 0.15) / n * W, top, ww, floorY * 0.42);
  c.Fixed(Kind::Shelf, 0, top - 60, W, 26, Rgb::Hex(0xb9c0c8));
  c.Reserve(Box::Of(0, top - 48, W, 14));
  k.Surface(10, W - 10, top - 59, luggage, 6 + int(c.t * 3), 2);
  k.Hang({{Kind::Clock, 70, 70}, {Kind::Frame, 110, 70, {0x2f2f35}, 0x9ccbe8, 0xc8674a, 2}}, Box{10, top + floorY * 0.42 + 20, W - 10, floorY - 10}, 2, 1);
  const int first = k.Mark();
  const double sw = W / n * 0.9;
  // There is one seat to a slot. It is 90 percent of the slot wide and its box 96 percent, so it
  // can shift slightly without entering the next slot.
  for (int i = 0; i < n; ++i) k.Place({Kind::Sofa, sw, sw * 0.48, {0x4d7ea8, 0xd1495b, 0x34506e, 0x7fb069}, 0xe0a3a0}, Box{(i + 0.02) / n * W, floorY + 60, (i + 0.98) / n * W, floorY + 70});
  k.Scatter(aboard, floorY + 90, H - 10, floorY - 300, 8 + int(5 * c.t), 3);
  k.Character(c.rng.Uniform(0.2, 0.8) * W, H - 20, 330);
  k.Finish(first);
}

// Two or three stalls are spread evenly, and crates and barrels are then scattered before them.
// The mark is taken ahead of the stalls, so they belong to the foreground range.
void MarketStalls(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.15);
  const double horizon = k.Open(0.3, 0.45, Kit::kCity, 2);
  const int first = k.Mark();
  const int stalls = c.rng.Int(2, 3);
  for (int i = 0; i < stalls; ++i) {
    const double sw = c.rng.Uniform(320, 380), x = (i + 0.5) / stalls * W - sw / 2 + c.rng.Bell() * 40, bottom = horizon + c.rng.Uniform(260, 360);
    c.Object(Kind::Stall, x, bottom - sw * 0.95, sw, sw * 0.95, k.Bright(), c.Jitter(Rgb::Hex(0xb07a4f), 8));
    // This flips the stall just appended, at an even chance, and so must stay right after the
    // Object call.
    c.scene.items.back().mirrored = c.rng.Chance(0.5);
  }
  k.Hang({{Kind::Bird, 60, 48, {}, 0xf0d8b0}, {Kind::Balloon, 50, 100}}, Box{30, 30, W - 30, horizon - 40}, 2, 1);
  k.Scatter({{Kind::Crate, 150, 110, kFruit, 0xc9955f}, {Kind::Crate, 130, 100, kFruit, 0xb07a50}, {Kind::Barrel, 90, 120, {0x9c6b45}}, {Kind::FruitBowl, 130, 80},
             kDog, {Kind::Bicycle, 190, 115}, {Kind::Bin, 70, 100}},
            horizon + 300, H - 10, horizon, 14 + int(6 * c.t), 4);
  k.People(c.rng.Int(1, 2), H - 40, H - 5, 290, 330);
  k.Finish(first);
}

// Large paintings get one slot of the wall each. Small frames fill what is left, and up to two
// pedestals with a single piece stand on the floor.
void MuseumHall(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day}, {S::Summer}, 0);
  const double floorY = c.rng.Uniform(0.62, 0.74) * H;
  k.Room(floorY, {0xf0ece4, 0xe0d8cc, 0xc8d0d8, 0x8a3a3a}, kTileFloors, true);
  const int n = c.rng.Int(2, 4);
  for (int i = 0; i < n; ++i) {
    const double fw = W / n * c.rng.Uniform(0.5, 0.7), fh = fw * c.rng.Uniform(0.7, 1.2);
    // The painting hangs 30 to 70 percent down the free height above floorY - 60, but not above
    // 30. That floor on y matters for tall paintings, where the free height gets small or
    // negative.
    const double x = (i + 0.5) / n * W - fw / 2, y = std::max(30.0, (floorY - 60 - fh) * c.rng.Uniform(0.3, 0.7));
    // The height is cut so that the lower edge stays at floorY - 90 or above. With floorY = 600
    // and fh = 520, y becomes 30 and the height 480, ending at 510.
    c.Object(Kind::Frame, x, y, fw, std::min(fh, floorY - 90 - y), k.Pick({0xc9a040, 0x7d5538, 0x2f2f35}), k.Pick({0x9ccbe8, 0xf5c9a8, 0x34506e}), k.Bright(), c.rng.Int(0, 1));
  }
  const int first = k.Mark();
  k.Place({Kind::Bench, 300, 110, {0x7d5538, 0x2f2f35}}, Box{40, floorY + 160, W - 40, floorY + 220});
  for (int i = 0; i < 2; ++i) {
    const double px = c.rng.Uniform(20, W - 160);
    // The box is the one TableWith will use, 140 by 180 with its base at floorY + 140. A pedestal
    // whose place is taken is left out.
    if (!c.IsFree(Box::Of(px, floorY - 40, 140, 180), 10)) continue;
    TableWith(k, px, floorY + 140, 140, 180, {{Kind::Vase, 70, 130, {0x29a19c, 0xd1495b, 0xe8e0d4}}, {Kind::Candle, 40, 80}}, 1, Rgb::Hex(0xf0ece4));
  }
  k.Hang({{Kind::Frame, 90, 70, {0xc9a040, 0x2f2f35}, 0x9ccbe8, 0x7fb069, 2}, {Kind::Clock, 70, 70}}, Box{10, 10, W - 10, floorY - 40}, 4 + int(2 * c.t), 1);
  k.Scatter({kPlant, {Kind::Bin, 70, 90}, {Kind::Vase, 80, 150, kPots}, {Kind::Vase, 60, 110, {0x29a19c, 0xd1495b}}, {Kind::BookStack, 100, 60}},
            floorY + 100, H - 10, floorY - 300, 8 + int(4 * c.t), 3);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 300, 340);
  k.Finish(first);
}

// Wooden wall and floor are laid directly. Windows come before the pictures and the shelf, so
// these have to find space around them.
void WinterCabin(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Night, D::Dusk, D::Day}, {S::Winter}, 0.8);
  const double floorY = c.rng.Uniform(0.62, 0.74) * H;
  c.Fixed(Kind::Wall, 0, 0, W, floorY, k.Pick({0x9c6b45, 0xb07a50, 0x8a5a3c}), Rgb::Hex(0x7d5538), {}, 1);
  c.Fixed(Kind::Floor, 0, floorY, W, H - floorY, Rgb::Hex(0x7d5538), Rgb::Hex(0x4a3020));
  for (int i = 0; i < 2; ++i) {
    const double ww = c.rng.Uniform(220, 280), wx = i == 0 ? c.rng.Uniform(30, 200) : c.rng.Uniform(W / 2 + 80, W - ww - 30);
    // The first window lies at the left and the second starts past the middle. The test with its
    // margin of 4 drops the second if the two would touch.
    if (c.IsFree(Box::Of(wx, 60, ww, ww), 4)) k.WindowAt(wx, 60, ww, ww);
  }
  k.Hang({{Kind::Frame, 110, 90, {0x2f2f35}, 0xf5c9a8, 0xc8674a, 2}, {Kind::Clock, 80, 80}, {Kind::Plate, 80, 80}}, Box{20, 20, W - 20, floorY - 180}, 4 + int(2 * c.t), 1);
  k.ShelfWith(c.rng.Uniform(40, W - 540), floorY - c.rng.Uniform(150, 200), 500, kShelfThings, 5 + int(2 * c.t), 1);
  const int first = k.Mark();
  const double sw = c.rng.Uniform(460, 540);
  k.Place({Kind::Sofa, sw, sw * 0.45, {0xc8674a, 0x7b8f3a, 0x34506e}, 0xe0a3a0}, Box{20, floorY + 60, W - 20, floorY + 80});
  // The rug starts below the sofa's base, which is at floorY + 80 at most, and its height makes it
  // end at H - 20.
  c.Fixed(Kind::Rug, c.rng.Uniform(40, 300), floorY + 150, c.rng.Uniform(600, 800), H - floorY - 170, k.Pick({0xc8674a, 0x8a3a3a}), Rgb::Hex(0xf5e8d0));
  const double tw = c.rng.Uniform(300, 380);
  TableWith(k, c.rng.Uniform(40, W - tw - 40), H - 40, tw, 120, {{Kind::Candle, 40, 80, {0xf5efe0, 0xd1495b}}, {Kind::Mug, 56, 56}, {Kind::Teapot, 100, 80}, {Kind::BookStack, 90, 55}}, 3 + int(c.t), c.Jitter(Rgb::Hex(0x6a4430), 6));
  k.Scatter({kCat, kDog, {Kind::Crate, 130, 100, {0x9c6b45}, 0x7d5538}, {Kind::Candle, 40, 90}, {Kind::Barrel, 80, 110, {0x9c6b45}}, {Kind::BookStack, 100, 60}, {Kind::Toy, 60, 60}},
            floorY + 100, H - 10, floorY - 300, 8 + int(5 * c.t), 3);
  k.Finish(first);
}

// Two walls of shelves leave a 180 wide opening around gapX, and the figure stands in that
// opening.
void Bookshop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset, D::Night}, {S::Autumn, S::Winter, S::Spring}, 0);
  const double floorY = c.rng.Uniform(0.74, 0.84) * H;
  k.Room(floorY, {0x7d5538, 0x9c6b45, 0x34506e, 0xe8dcc4}, kWoods);
  const double gapX = c.rng.Uniform(0.2, 0.8) * W;
  // Since gapX lies between 20 and 80 percent of the width, the narrower wall is at least 0.2 * W
  // - 110 wide, and that has to stay positive.
  ShelfWall(k, 20, gapX - 90, 110, floorY - 60, 4, kShelfThings);
  ShelfWall(k, gapX + 90, W - 20, 110, floorY - 60, 4, {{Kind::Book, 30, 100}, {Kind::Book, 26, 86}, {Kind::Book, 34, 110}, {Kind::BookStack, 90, 60}});
  const int first = k.Mark();
  k.Scatter({{Kind::BookStack, 110, 70}, kCat, kPlant, {Kind::Crate, 130, 90, {0xb07a50}, 0x7d5538}, {Kind::FloorLamp, 150, 320, kFabric, 0x3a3a40}}, floorY + 40, H - 10, floorY - 300, 4 + int(2 * c.t), 3);
  k.Character(gapX, H - 20, 320);
  k.Finish(first);
}

// The hanging toys use the strip from 10 to 90, above the shelf area that begins at 120, so the
// two groups do not compete for space.
void ToyShop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning}, {S::Winter, S::Spring, S::Summer}, 0);
  const double floorY = c.rng.Uniform(0.66, 0.78) * H;
  k.Room(floorY, {0xfff0c8, 0xf6dce6, 0xdfe8f6}, kWoods);
  ShelfWall(k, c.rng.Uniform(20, 240), c.rng.Uniform(W - 240, W - 20), 120, floorY - 120, 3,
            {{Kind::Toy, 70, 70}, {Kind::Toy, 60, 60}, {Kind::BeachBall, 70, 70}, {Kind::Balloon, 40, 80}, {Kind::Crate, 110, 70, {0xe4572e, 0x29a19c, 0xf2c14e}, 0xd4a76f}});
  k.Hang({{Kind::Kite, 80, 130}, {Kind::Balloon, 50, 100}, {Kind::Star, 50, 50, {0xf2c14e}}}, Box{20, 10, W - 20, 90}, 3, 1);
  const int first = k.Mark();
  k.Scatter({{Kind::Toy, 80, 80}, {Kind::BeachBall, 90, 90}, {Kind::Crate, 140, 100, {0xe4572e, 0x4d7ea8}, 0xd4a76f}, {Kind::Gnome, 80, 130, {0xd83a3a, 0x3d5a80}}, kDog}, floorY + 60, H - 10, floorY - 300, 7 + int(4 * c.t), 3);
  k.Finish(first);
}

// The aquarium is a Kind::Sea rectangle on the wall with fish hung inside it. The shelf below it
// and the animals on the floor follow.
void PetShop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning}, {S::Spring, S::Summer}, 0);
  const double floorY = c.rng.Uniform(0.62, 0.74) * H;
  k.Room(floorY, {0xe0f0e0, 0xf5ead0, 0xd9e4ec}, kTileFloors, true);
  const double tx = c.rng.Uniform(40, 300), tw = c.rng.Uniform(500, 800);
  // The width is cut to end 40 before the right edge. The same std::min is repeated for the fish
  // on the next line; if the two differ, fish can land outside the water.
  c.Fixed(Kind::Sea, tx, 90, std::min(tw, W - tx - 40), floorY - 260, Rgb::Hex(0x4da8d8), Rgb::Hex(0x8ad0e8), {}, 0);
  k.Hang({{Kind::Fish, 90, 50, {0xf28f3b, 0xf2c14e, 0xd1495b, 0x29a19c}, 0xfff0d0, 0, 1, Anchor::Centre}}, Box{tx + 20, 110, tx + std::min(tw, W - tx - 40) - 20, floorY - 200}, 5 + int(2 * c.t), 2);
  // The tank ends at floorY - 170, so this shelf runs 30 below it.
  k.ShelfWith(20, floorY - 140, W - 40, {{Kind::Crate, 110, 80, {0xd9a441, 0x7fb069}, 0xd4a76f}, {Kind::Jar, 50, 64}, {Kind::Birdhouse, 60, 110, {}, 0x8d5a3a}, {Kind::Bottle, 34, 90, {0x29a19c}, 0xf5ecd8}}, 6 + int(2 * c.t), 1);
  const int first = k.Mark();
  k.Scatter({kCat, kDog, kDog, {Kind::Bird, 60, 48, {0x29a19c, 0xf2c14e, 0xd1495b}, 0xf0d8b0}, {Kind::Toy, 60, 60}, {Kind::Crate, 140, 100, {0xd9a441}, 0xd4a76f}},
            floorY + 60, H - 10, floorY - 300, 8 + int(4 * c.t), 3);
  k.Finish(first);
}

// Window and pictures fill the wall, the table is set and chairs are lined up on its near side.
// The loose things stand no further back than the chairs.
void DiningRoom(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Sunset, D::Night, D::Day}, {S::Autumn, S::Winter, S::Spring, S::Summer}, 0);
  const double floorY = c.rng.Uniform(0.56, 0.68) * H;
  k.Room(floorY, kWalls, kWoods);
  const double ww = c.rng.Uniform(240, 300), wx = c.rng.Uniform(40, W - ww - 40);
  k.WindowAt(wx, 50, ww, floorY - 160);
  k.Hang(kWallArt, Box{20, 20, W - 20, floorY - 80}, 3, 1);
  const int first = k.Mark();
  const double tw = c.rng.Uniform(600, 760), tx = c.rng.Uniform(40, W - tw - 40), ty = floorY + c.rng.Uniform(170, 240);
  TableWith(k, tx, ty, tw, 170, {{Kind::Plate, 90, 36}, {Kind::Candle, 40, 90}, {Kind::Vase, 60, 120, kPots}, {Kind::FruitBowl, 130, 80}, {Kind::Teapot, 100, 80}, {Kind::Bottle, 36, 110, {0x7a2a3a, 0x4f8a5a}, 0xf5ecd8}},
            6 + int(2 * c.t), c.Jitter(Rgb::Hex(0x7d5538), 6));
  // Each chair gets a third of the table. With tw = 600 the chairs start 40, 240 and 440 along it,
  // and being 120 wide they sit in the middle of their 200 wide shares. Their base is 40 lower
  // than the table's, which puts them in front.
  for (int i = 0; i < 3; ++i) k.PlaceAt({Kind::Chair, 120, 210, kWoods}, tx + (i + 0.2) / 3 * tw, ty + 40);
  k.Scatter({kCat, kPlant, {Kind::Rug, 200, 50, kFabric}, {Kind::Toy, 60, 60}, {Kind::Vase, 70, 130, kPots}}, ty + 40, H - 10, floorY - 300, 5 + int(2 * c.t), 3);
  k.ShelfWith(c.rng.Uniform(30, W - 430), floorY - c.rng.Uniform(120, 170), 400, kShelfThings, 4 + int(2 * c.t), 1);
  k.Finish(first);
}

// The same menu of pots fills the shelves and the work table, so a pot added to it shows up in
// both places.
void PotteryStudio(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset}, {S::Spring, S::Summer, S::Autumn}, 0);
  const double floorY = c.rng.Uniform(0.6, 0.72) * H;
  k.Room(floorY, {0xe8e0d4, 0xd8d0c0, 0xf0e8dc}, {0x9a9490, 0xb8b0a4}, true);
  const Menu pots = {{Kind::Vase, 60, 110, kPots}, {Kind::Vase, 50, 90, {0x29a19c, 0xe8e0d4, 0xc8663e}}, {Kind::Bowl, 90, 60, kPots}, {Kind::Jar, 56, 70, kPots}, {Kind::Mug, 50, 50, kPots}};
  ShelfWall(k, c.rng.Uniform(20, 300), c.rng.Uniform(W - 300, W - 20), 100, floorY - 80, 3, pots);
  const int first = k.Mark();
  const double tw = c.rng.Uniform(480, 600), tx = c.rng.Uniform(40, W - tw - 40);
  TableWith(k, tx, H - c.rng.Uniform(40, 100), tw, 170, pots, 4 + int(2 * c.t), c.Jitter(Rgb::Hex(0x9c6b45), 6));
  k.Scatter({{Kind::Barrel, 90, 120, {0x7d5538, 0x5c7a8a}}, {Kind::Vase, 80, 150, kPots}, kCat, {Kind::Stool, 100, 150, kWoods}}, floorY + 60, H - 10, floorY - 300, 5 + int(2 * c.t), 3);
  k.Finish(first);
}

// Shed and fence stand at the back, and three strips of soil cross the plot. The flowers are
// scattered over the same ground in a call of their own.
void Allotment(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn}, 0.2);
  const double horizon = k.Open(0.25, 0.4, Kit::kHills);
  const double sw = c.rng.Uniform(240, 300);
  c.Object(Kind::Shed, c.rng.Uniform(20, W - sw - 20), horizon + 140 - sw, sw, sw, k.Pick(kFabric), Rgb::Hex(0x6d4c41));
  c.Fixed(Kind::Fence, 0, horizon + 60, W, 90, k.Pick(kWoods).Lighter(0.2));
  const int first = k.Mark();
  for (int r = 0; r < 3; ++r) {
    // The strips are spaced over the ground below horizon + 200. With H = 1000 and a horizon of
    // 300 they lie 160 apart, at 500, 660 and 820, each 40 high.
    const double y = horizon + 200 + r * (H - horizon - 220) / 3;
    c.Fixed(Kind::Rug, 20, y, W - 40, 40, Rgb::Hex(0x7a5a40), Rgb::Hex(0x5a4030));
  }
  k.Scatter(kFlowersL, horizon + 200, H - 10, horizon, 10 + int(4 * c.t), 4);
  k.Scatter({{Kind::WateringCan, 120, 100}, {Kind::Crate, 140, 100, kFruit, 0xc9955f}, {Kind::Gnome, 80, 130, {0xd83a3a}}, kPlant, {Kind::Bird, 60, 48, {}, 0xf0d8b0}, kCat},
            horizon + 200, H - 10, horizon, 8 + int(4 * c.t), 4);
  k.Finish(first);
}

// The pond is a Kind::Sea rectangle between the trees and the near bank. What floats is hung
// inside it, and what stands is scattered below it.
void ParkPond(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.15);
  const double horizon = k.Open(0.22, 0.48, c.rng.Chance(0.5) ? Kit::kCity : Kit::kHills);
  const int far = k.Mark();
  for (int i = 0; i < 4; ++i) k.Place({Kind::Tree, 240, 270, {}, 0x7a5a40, 0xe53935}, Box{10, horizon + 40, W - 10, horizon + 90}, false);
  for (Item& it : c.scene.items) if (it.kind == Kind::Tree) it.c[0] = c.Jitter(k.Foliage(), 8, 0.04);
  c.SortByDepth(far);
  // The pond's height is cut to leave 60 units under it. The bank's scatter starts 30 below the
  // pond and stops at H - 10, so a band of at least 20 remains. Sideways the pond may run out of
  // the picture.
  const double py = horizon + c.rng.Uniform(160, 240), ph = std::min(c.rng.Uniform(220, 340), H - py - 60), px = c.rng.Uniform(-200, 300), pw = c.rng.Uniform(700, 1000);
  c.Fixed(Kind::Sea, px, py, pw, ph, Rgb::Hex(0x5a9ad0), Rgb::Hex(0x8ac8e0), {}, 0);
  const int first = k.Mark();
  // The area is the pond shrunk on each side and also cut to 20 units inside the picture, because
  // px can be as low as -200.
  k.Hang({{Kind::Duck, 90, 70, {0xf5f5f0, 0x8a6a50, 0x3f8f5a}, 0, 0, 1, Anchor::Centre}, {Kind::Boat, 120, 100, {}, 0x8a5a3c, 0, 1, Anchor::Centre}},
         Box{std::max(20.0, px + 40), py + 50, std::min(W - 20, px + pw - 40), py + ph - 40}, 4 + int(2 * c.t), 2);
  k.Scatter({{Kind::Bench, 240, 110, kWoods}, {Kind::StreetLamp, 110, 320, {0x2f3a40}}, kDog, {Kind::Bin, 70, 100, {0x3f7f5a}}, {Kind::Bicycle, 190, 115},
             {Kind::Bush, 150, 110, {0x4f8f45}, 0xf06292, 0, 2}, {Kind::Duck, 80, 60, {0xf5f5f0}, 0}},
            py + ph + 30, H - 10, horizon, 9 + int(4 * c.t), 4);
  k.People(1, H - 30, H - 5, 280, 330);
  k.Finish(first);
}

// Two rows of four trees, the back row at 0.7 of the size. The number of rows is tied to the tests
// on r: a third row would repeat the front row's values.
void Orchard(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Sunset, D::Dusk}, {S::Autumn, S::Summer}, 0.1);
  const double horizon = k.Open(0.2, 0.32, Kit::kHills);
  const int rows = 2;
  for (int r = 0; r < rows; ++r) {
    const double s = r ? 1.0 : 0.7, tw = 320 * s, y = horizon + (r ? 380 : 160);
    for (int i = 0; i < 4; ++i) {
      // The front row is shifted by half a slot so that its trees stand between those behind. They
      // are centred at 1/4, 1/2, 3/4 and 1 of the width, the last one half outside the picture,
      // before the small random shift.
      const double x = (i + 0.5 + (r ? 0.5 : 0)) / 4 * W - tw / 2 + c.rng.Bell() * 30;
      // Front trees are added as objects and back trees as fixed items; both calls return the
      // index of the new item, which the next line uses to flip it. This t is that index and has
      // nothing to do with c.t.
      const int t = (r ? c.Object(Kind::Tree, x, y - tw * 1.1, tw, tw * 1.15, c.Jitter(Rgb::Hex(0x5f9e4f), 8), Rgb::Hex(0x7a5a40), k.Pick({0xe53935, 0xf2a83a, 0x8cc43c}), 1)
                         : c.Fixed(Kind::Tree, x, y - tw * 1.1, tw, tw * 1.15, c.Jitter(Rgb::Hex(0x5f9e4f), 8), Rgb::Hex(0x7a5a40), k.Pick({0xe53935, 0xf2a83a, 0x8cc43c}), 1));
      c.scene.items[size_t(t)].mirrored = c.rng.Chance(0.5);
    }
  }
  const int first = k.Mark();
  k.Scatter({{Kind::Crate, 150, 110, {0xd8322f, 0xf2a83a, 0x8cc43c}, 0xc9955f}, {Kind::Apple, 50, 50, {0xd8322f, 0x8cc43c}}, {Kind::Barrel, 90, 120, {0x9c6b45}},
             {Kind::Bird, 60, 48, {}, 0xf0d8b0}, kDog, {Kind::WateringCan, 110, 90}, {Kind::Sheep, 150, 110, {0xf5f5f0}}},
            horizon + 240, H - 10, horizon, 15 + int(7 * c.t), 4);
  k.People(1, H - 30, H - 5, 280, 330);
  k.Finish(first);
}

// Sky and city come first, then the deck and its railing. A side wall is added in 6 of 10 cases on
// average, before the table and plants.
void Balcony(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset, D::Dusk, D::Night}, {S::Spring, S::Summer, S::Autumn}, 0.1);
  const double horizon = c.rng.Uniform(0.32, 0.6) * H;
  k.Sky(horizon, horizon + 40);
  k.City(horizon + 40, c.rng.Uniform(200, 320));
  const double deck = horizon + c.rng.Uniform(100, 180);
  c.Fixed(Kind::Tiles, 0, deck, W, H - deck, k.Pick({0xc8b8a0, 0xd8d0c4, 0xb89880}), Rgb::Hex(0x8a7a68), {}, 0);
  // The railing reaches from 110 above the edge of the deck to 20 below it, so it is added after
  // the deck it overlaps.
  c.Fixed(Kind::Fence, 0, deck - 110, W, 130, k.Pick({0xf5f0e8, 0x3a3a40}));
  // A corner balcony: the building's own wall runs towards the viewer on one side.
  if (c.rng.Chance(0.6)) {
    const double sw = c.rng.Uniform(0.18, 0.32) * W;
    const bool leftSide = c.rng.Chance(0.5);
    // The wall edge on the open side is set to the picture's own edge, 0 or W, so it takes up no
    // width and one wall remains.
    k.SideWalls(deck, leftSide ? sw : 0, leftSide ? W : W - sw, c.rng.Uniform(0.5, 0.8), k.Pick({0xc8674a, 0xe8dcc4, 0x8a9aa8, 0xb89880}));
  }
  const int first = k.Mark();
  const double tw = c.rng.Uniform(240, 300), tx = c.rng.Uniform(40, W - tw - 40);
  TableWith(k, tx, deck + c.rng.Uniform(200, 300), tw, 140, {{Kind::Mug, 56, 56}, {Kind::Teapot, 100, 80}, {Kind::Candle, 40, 80}, {Kind::Vase, 50, 100, kPots}, {Kind::Laptop, 130, 85}}, 3, Rgb::Hex(0xf5f0e6));
  k.Scatter({kPlant, kPlant, {Kind::Chair, 110, 190, {0x2f2f35, 0x29a19c}}, kCat, {Kind::WateringCan, 110, 90}, {Kind::Lamp, 90, 130}, {Kind::Planter, 200, 70, kWoods}},
            deck + 80, H - 10, horizon, 9 + int(4 * c.t), 4);
  k.Hang({{Kind::Bird, 60, 48, {}, 0xf0d8b0}}, Box{30, 30, W - 30, horizon - 60}, 2, 1);
  k.Finish(first);
}

// Like BakeryShop, this has two layouts at an even chance: a counter at one side with small
// tables, or a counter across the picture. The scoops menu serves the counters and the tables.
void IceCreamParlour(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Sunset}, {S::Summer}, 0);
  const Menu scoops = {{Kind::Bowl, 100, 70, {0xf6b8c8, 0xf5f0e6, 0x8ad0b8, 0xf2d04e}}, {Kind::Mug, 50, 60, {0xf6b8c8, 0x9ad0e0}}, {Kind::Jar, 56, 70, {}, 0xf6b8c8},
                       {Kind::FruitBowl, 130, 80}, {Kind::Candle, 30, 60, {0xf6b8c8}}};
  if (c.rng.Chance(0.5)) {
    // Seen from a table by the window: the counter runs along one side of the room.
    const double floorY = c.rng.Uniform(0.5, 0.62) * H;
    k.Room(floorY, {0xf6dce6, 0xdff0ec, 0xfff0c8}, {0xf5f0e8, 0xe0a3a0}, true);
    const bool left = c.rng.Chance(0.5);
    const double cw = c.rng.Uniform(0.42, 0.58) * W, cx = left ? 0 : W - cw, ctop = floorY - 170;
    c.Object(Kind::Awning, cx + 20, c.rng.Uniform(30, 70), cw - 40, 100, k.Pick({0xe0a3a0, 0x29a19c, 0xf2c14e}), Rgb::Hex(0xf5f0e8));
    // The pictures go on the part of the wall beside the counter, so the limits depend on which
    // side it is on.
    k.Hang(kWallArt, Box{left ? cw + 20 : 20, 40, left ? W - 20 : W - cw - 20, floorY - 120}, 2, 1);
    c.Fixed(Kind::Counter, cx, ctop, cw, 210, k.Pick({0xf5f0e8, 0xe0a3a0, 0x9ad0e0}), Rgb::Hex(0xf0ece4));
    c.Reserve(Box::Of(cx, ctop + 16, cw, 194));
    k.Surface(cx + 20, cx + cw - 20, ctop + 4, scoops, 4 + int(c.t), 1);
    k.Character(cx + cw * c.rng.Uniform(0.3, 0.7), ctop + 70, 250);
    const int first = k.Mark();
    for (int i = 0; i < 2; ++i) {
      // The first table stands near the back wall and the second at the front edge. A table that
      // finds its place taken is skipped together with its two stools.
      const double tw = c.rng.Uniform(200, 250), ty = i == 0 ? floorY + c.rng.Uniform(140, 180) : H - c.rng.Uniform(20, 60);
      const double tx = c.rng.Uniform(40, W - tw - 40);
      if (!c.IsFree(Box::Of(tx, ty - 150, tw, 150), 6)) continue;
      TableWith(k, tx, ty, tw, 150, scoops, 2, k.Pick({0xf5f0e8, 0xe0a3a0, 0x9ad0e0}));
      // The stools are 80 wide and overlap the table by 10 at either end: the left one spans tx -
      // 70 to tx + 10.
      k.PlaceAt({Kind::Stool, 80, 110, {0xe0a3a0, 0x29a19c, 0xf2c14e}}, tx - 70, ty + 10);
      k.PlaceAt({Kind::Stool, 80, 110, {0xe0a3a0, 0x29a19c, 0xf2c14e}}, tx + tw - 10, ty + 10);
    }
    k.Scatter({kPlant, kDog, {Kind::Balloon, 50, 100}, {Kind::Bin, 70, 90, {0xf6b8c8}}}, floorY + 60, H - 10, floorY - 300, 4 + int(2 * c.t), 3);
    k.Finish(first);
    return;
  }
  const double counterY = c.rng.Uniform(0.52, 0.64) * H;
  // The floor line is set to counterY + 260, the foot of the 260 high counter, so the two values
  // belong together.
  k.Room(counterY + 260, {0xf6dce6, 0xdff0ec, 0xfff0c8}, {0xf5f0e8, 0xe0a3a0}, true, false);
  c.Object(Kind::Awning, c.rng.Uniform(20, 200), 20, c.rng.Uniform(600, 900), 110, k.Pick({0xe0a3a0, 0x29a19c, 0xf2c14e}), Rgb::Hex(0xf5f0e8));
  k.Hang(kWallArt, Box{20, 160, W - 20, counterY - 40}, 3, 1);
  c.Fixed(Kind::Counter, 0, counterY, W, 260, k.Pick({0xf5f0e8, 0xe0a3a0, 0x9ad0e0}), Rgb::Hex(0xf0ece4));
  c.Reserve(Box::Of(0, counterY + 16, W, 244));
  const int first = k.Mark();
  k.Surface(20, W - 20, counterY + 4, scoops, 6 + int(2 * c.t), 2);
  k.Character(c.rng.Uniform(0.2, 0.8) * W, counterY + 90, 300);
  k.Finish(first);
}

// Houses are set edge to edge as in CafeTerrace, but one may be left out to open a view of the
// hills, which must be laid before the row.
void SnowyStreet(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Dusk, D::Night}, {S::Winter}, 0.7);
  const double street = c.rng.Uniform(0.58, 0.7) * H;
  k.Sky(200, street);
  // Now and then a gap in the row: a side street opening onto the snowy hills.
  const double gap = c.rng.Chance(0.5) ? c.rng.Uniform(0.15, 0.75) * W : -1e9;
  // Without a side street, gap is -1e9. That fails this test, and it also lies in no house's span,
  // since x starts at -60 or later.
  if (gap > 0) k.FarHills(street, c.rng.Uniform(80, 140));
  double x = c.rng.Uniform(-60, 0);
  while (x < W) {
    const double bw = c.rng.Uniform(260, 360), bh = c.rng.Uniform(0.42, 0.58) * H;
    // The house whose span contains gap is not built, so the opening is as wide as that house:
    // with x = 300, bw = 300 and gap = 450 it is 300 to 600. Counting x but not x + bw assigns a
    // gap on a border to one house.
    if (gap >= x && gap < x + bw) {
      // x has to move on before the continue. Otherwise the loop would test the same spot again
      // with a new width and could go on without end.
      x += bw;
      continue;
    }
    // A house is at most 0.58 * H high and street is at least 0.58 * H, so no roof leaves the
    // picture.
    c.Fixed(Kind::Building, x, street - bh, bw, bh, k.Pick({0xe8c9a0, 0xc9dbe0, 0xe6b8a8, 0xd0c4d8}), Rgb::Hex(0xffe8b0), k.Pick(kFabric));
    c.Reserve(Box::Of(x + bw * 0.68 - 60, street - 180, 120, 180));
    x += bw;
  }
  c.Fixed(Kind::Ground, 0, street, W, H - street, Rgb::Hex(0xf4f8fc), Rgb::Hex(0xd4e0ee), {}, 1);
  const int first = k.Mark();
  c.BeginLayer();
  k.Scatter({{Kind::Snowman, 140, 210}, {Kind::StreetLamp, 110, 320, {0x2f3a40}}, {Kind::PineTree, 120, 200, {0x2f7f5b}, 0x7a4a3a}, {Kind::Bench, 230, 100, kWoods},
             {Kind::Mailbox, 80, 140}, kDog, {Kind::Car, 300, 135}, {Kind::Crate, 120, 90, {0xd1495b}, 0x9c6b45}},
            street + 40, H - 10, street - 300, 13 + int(6 * c.t), 4);
  k.Hang({{Kind::Planter, 120, 40, kWoods}, {Kind::Bird, 60, 48, {0xd1495b}, 0xf0d8b0}, {Kind::Clock, 70, 70}}, Box{20, street - 420, W - 20, street - 250}, 3, 1);
  k.People(1, H - 30, H - 5, 280, 330);
  k.Finish(first);
}

// The road lies between the horizon and the pavement. The shelter is an awning with a bench placed
// under it, and the sign, bins and people follow.
void BusStop(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Morning, D::Day, D::Sunset}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.35);
  const double horizon = k.Open(0.24, 0.36, Kit::kCity, 2);
  c.Fixed(Kind::Road, 0, horizon + 40, W, 180, Rgb::Hex(0x5a5e66), Rgb::Hex(0xcfc8bc));
  const int first = k.Mark();
  const double sx = c.rng.Uniform(40, W - 500);
  c.Fixed(Kind::Awning, sx, horizon + 230, 460, 80, k.Pick({0x4d7ea8, 0x2a9d8f, 0xe4572e}), Rgb::Hex(0xf5f0e8));
  // The bench is limited to the shelter's own x range, so it stays under the roof wherever sx
  // falls. sx is at most W - 500, which leaves 40 to the right of the 460 wide shelter.
  k.Place({Kind::Bench, 280, 110, kWoods}, Box{sx, horizon + 420, sx + 460, horizon + 450});
  k.Place({Kind::TrafficSign, 90, 220, {0x1e6bd6, 0xd32f2f}}, Box{20, horizon + 400, W - 20, horizon + 460});
  k.Scatter({{Kind::Bin, 80, 110, {0x3f7f5a}}, {Kind::Bicycle, 190, 115}, kDog, {Kind::Hydrant, 60, 90, {0xd8322f}}, {Kind::Mailbox, 80, 140}, kPlant, {Kind::Crate, 120, 90, kFabric, 0xd4a76f}},
            horizon + 300, H - 10, horizon, 12 + int(5 * c.t), 4);
  k.Hang({{Kind::Bird, 60, 48, {}, 0xf0d8b0}, {Kind::Balloon, 50, 100}}, Box{30, 30, W - 30, horizon - 50}, 2, 1);
  k.People(c.rng.Int(1, 2), H - 30, H - 5, 280, 330);
  k.Finish(first);
}

// The window's shape is chosen first, tall or wide, and its size is fitted to the wall, as the
// floor line can be as high as 0.4 * H.
void Nursery(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Day, D::Morning, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0);
  const double floorY = c.rng.Uniform(0.4, 0.72) * H;
  k.Room(floorY, {0xfff0c8, 0xdff0ec, 0xf6dce6, 0xe8dcf4}, kWoods);
  // One tall window, or a wide low one over the toys.
  const bool wide = c.rng.Chance(0.5);
  const double ww = wide ? c.rng.Uniform(380, 520) : c.rng.Uniform(220, 280), wx = c.rng.Uniform(40, W - ww - 40);
  // The cap at floorY - 110 keeps the window on the wall in both shapes. The wide one ends at
  // floorY - 60 and so begins at 50 or lower; the tall one begins at 60 and ends at floorY - 50 or
  // higher.
  const double wh = std::min(floorY - 110, wide ? ww * 0.5 : ww * 1.1);
  k.WindowAt(wx, wide ? floorY - 60 - wh : 60, ww, wh);
  k.Hang({{Kind::Star, 50, 50, {0xf2c14e, 0xffffff}}, {Kind::Moon, 80, 80, {0xfff2b3}}, {Kind::Cloud, 120, 60, {0xffffff}, 0xdde8f2}, {Kind::Frame, 90, 90, {0xe0a3a0}, 0x9ccbe8, 0x7fb069, 2}},
         Box{20, 20, W - 20, floorY - 140}, 5, 1);
  const int first = k.Mark();
  const double bw = c.rng.Uniform(380, 440);
  k.Place({Kind::Bed, bw, bw * 0.5, {0xf6b8c8, 0x9ad0e0, 0xf2d04e}, 0xf5f0e6}, Box{20, floorY + 110, W - 20, floorY + 140});
  k.Scatter({{Kind::Toy, 70, 70}, {Kind::Toy, 60, 60}, {Kind::Cushion, 100, 90, kFabric, 0, 0, 2, Anchor::Centre}, {Kind::BeachBall, 80, 80}, kCat, {Kind::Rug, 200, 50, kFabric},
             {Kind::Lamp, 90, 130}},
            floorY + 130, H - 10, floorY - 300, 10 + int(4 * c.t), 4);
  k.Finish(first);
}

// In 45 percent of cases the quay runs along one side with open water beside it; otherwise the
// quay crosses the front with a far shore behind the boats. Each branch lays its own sea and sets
// its own mark.
void Harbour(Composer& c) {
  Kit k(c);
  k.ChooseLook({D::Morning, D::Day, D::Sunset, D::Dusk, D::Night}, {S::Spring, S::Summer, S::Autumn, S::Winter}, 0.2);
  const double horizon = c.rng.Uniform(0.28, 0.42) * H;
  k.Sky(horizon, horizon + 10);
  if (c.rng.Chance(0.45)) {
    // Seen from the end of a pier: the quay and its houses along one side, open water on the other.
    k.SeaBand(horizon, H);
    const bool left = c.rng.Chance(0.5);
    const double qw = c.rng.Uniform(0.36, 0.5) * W, qx = left ? 0 : W - qw, quay = horizon + c.rng.Uniform(150, 220);
    double x = qx - 20;
    // The houses start 20 before the quay and stop once its width is covered, so the last one may
    // stand out past its edge. The floor is added after them and begins at their base.
    while (x < qx + qw) {
      const double bw = c.rng.Uniform(150, 230), bh = c.rng.Uniform(220, 330);
      c.Fixed(Kind::Building, x, quay - bh, bw, bh, k.Pick({0xe8c9a0, 0xc9dbe0, 0xe6b8a8, 0xf0e2b8, 0xd0c4d8}), Rgb::Hex(0xf5f0e8), k.Pick(kFabric));
      x += bw;
    }
    c.Fixed(Kind::Floor, qx, quay, qw, H - quay, Rgb::Hex(0xa89880), Rgb::Hex(0x6a5a48));
    const double wx0 = left ? qw + 20 : 20, wx1 = left ? W - 20 : W - qw - 20;
    for (int i = 0; i < 5; ++i) {
      // The boat's size follows from its y, so y is drawn here first. The box on the next line is
      // 1 unit high to hold the boat at that depth; a taller box could put it where the size no
      // longer fits.
      const double y = c.rng.Uniform(horizon + 120, H - 20), sz = Composer::Depth(y, horizon, 0.4);
      k.Place({Kind::Boat, 200, 180}, Box{wx0, y, wx1, y + 1}, i == 4, sz);
    }
    const int first = k.Mark();
    k.Hang({{Kind::Bird, 60, 48, {0xf5f5f0}, 0xf0d8b0}, {Kind::Duck, 80, 60, {0xf5f5f0, 0x8a6a50}, 0, 0, 1, Anchor::Centre}}, Box{wx0, horizon + 60, wx1, H - 40}, 2, 1);
    // The last two arguments keep the cargo 10 units inside the quay's edges and so out of the
    // water.
    k.Scatter({{Kind::Barrel, 90, 120, {0x9c6b45, 0x3d5a80}}, {Kind::Crate, 140, 100, {0x4d7ea8, 0xe4572e}, 0x9c6b45}, kDog, {Kind::Bin, 70, 100}, {Kind::Bicycle, 190, 115}},
              quay + 60, H - 10, horizon, 6 + int(3 * c.t), 4, qx + 10, qx + qw - 10);
    k.Character(qx + qw * c.rng.Uniform(0.3, 0.7), H - 20, 320);
    k.Finish(first);
    return;
  }
  const double quay = horizon + c.rng.Uniform(240, 340);
  // The sea runs 10 past the edge of the quay, and the floor added later covers that overlap.
  k.SeaBand(horizon, quay + 10);
  double x = c.rng.Uniform(-40, 0);
  const double far = horizon + 30;
  while (x < W) {
    const double bw = c.rng.Uniform(140, 220), bh = c.rng.Uniform(120, 200);
    c.Fixed(Kind::Building, x, far - bh, bw, bh, k.Pick({0xe8c9a0, 0xc9dbe0, 0xe6b8a8, 0xf0e2b8, 0xd0c4d8}), Rgb::Hex(0xf5f0e8), k.Pick(kFabric));
    x += bw;
  }
  // A second strip of water is laid at the foot of the far houses, from horizon + 30 to horizon +
  // 70. It is added after them and before the boats.
  c.Fixed(Kind::Sea, 0, far, W, 40, Rgb::Hex(0x3a7ab0), Rgb::Hex(0x5a9ad0), {}, 0);
  for (int i = 0; i < 4; ++i) k.Place({Kind::Boat, 180, 160}, Box{30, horizon + 160, W - 30, quay}, i == 3);
  c.Fixed(Kind::Floor, 0, quay, W, H - quay, Rgb::Hex(0xa89880), Rgb::Hex(0x6a5a48));
  const int first = k.Mark();
  k.Scatter({{Kind::Barrel, 90, 120, {0x9c6b45, 0x3d5a80}}, {Kind::Crate, 140, 100, {0x4d7ea8, 0xe4572e}, 0x9c6b45}, {Kind::Bird, 60, 48, {0xf5f5f0}, 0xf0d8b0}, kDog,
             {Kind::Bicycle, 190, 115}, {Kind::Bin, 70, 100}},
            quay + 60, H - 10, horizon, 10 + int(5 * c.t), 4);
  k.People(1, H - 30, H - 5, 280, 330);
  k.Finish(first);
}

}  // namespace

// The scene functions above are local to this file, so this table is the way to reach them from
// outside: a new one has to be entered here with its name. Names are not checked for duplicates,
// neither within the table nor against the classic entries.
std::vector<SceneKind> LifestyleSceneKinds() {
  std::vector<SceneKind> kinds = ClassicLifestyleKinds();
  const std::vector<SceneKind> more = {
      {"bathroom", 5, Bathroom},           {"kids_room", 8, KidsRoom},        {"home_office", 5, HomeOffice},
      {"laundry", 4, Laundry},             {"garage_workshop", 5, GarageWorkshop}, {"bakery", 9, BakeryShop},
      {"supermarket_aisle", 6, SupermarketAisle}, {"flower_shop", 10, FlowerShop}, {"cafe_terrace", 9, CafeTerrace},
      {"restaurant_kitchen", 6, RestaurantKitchen}, {"classroom", 6, Classroom}, {"playground", 8, Playground},
      {"picnic", 9, Picnic},               {"farmyard", 8, Farmyard},         {"greenhouse", 7, Greenhouse},
      {"beach_huts", 9, BeachHuts},        {"campsite", 8, Campsite},         {"hotel_lobby", 6, HotelLobby},
      {"train_carriage", 6, TrainCarriage}, {"market_stalls", 8, MarketStalls}, {"museum_hall", 5, MuseumHall},
      {"winter_cabin", 9, WinterCabin},
      {"bookshop", 7, Bookshop},           {"toy_shop", 8, ToyShop},          {"pet_shop", 8, PetShop},
      {"dining_room", 6, DiningRoom},      {"pottery_studio", 5, PotteryStudio}, {"allotment", 6, Allotment},
      {"park_pond", 8, ParkPond},          {"orchard", 8, Orchard},           {"balcony", 7, Balcony},
      {"ice_cream_parlour", 9, IceCreamParlour}, {"snowy_street", 8, SnowyStreet}, {"bus_stop", 5, BusStop},
      {"nursery", 6, Nursery},             {"harbour", 7, Harbour},
  };
  // The classic kinds keep their places at the front and the new ones follow in table order, so
  // appending to the table does not move existing entries.
  kinds.insert(kinds.end(), more.begin(), more.end());
  return kinds;
}

}  // namespace levelgen
