// Lifestyle scenes: rooms, kitchens, gardens and streets full of everyday things.
#include <cmath>

#include "composer.h"
#include "level_planner.h"
#include "scene_kinds.h"

namespace levelgen {

namespace {

const uint32_t kWalls[] = {0xf1e4cf, 0xdfe8da, 0xd9e4ec, 0xf3dcd4, 0xe9e4dc, 0xf5ead0, 0xd8dde8, 0xe6d8c8};
const uint32_t kWoods[] = {0xb07a50, 0x9c6b45, 0xc9955f, 0x7d5538, 0xd4a76f};
const uint32_t kFabric[] = {0x3f8f8a, 0xd9a441, 0xc8674a, 0x8fae7a, 0x34506e, 0xe0a3a0, 0x7b8f3a, 0x6d5a8c, 0x4c7fb5};
const uint32_t kObjects[] = {0xe4572e, 0x29a19c, 0xf2c14e, 0x4d7ea8, 0xd1495b, 0x7fb069, 0x8e6c8a, 0xf28f3b, 0x3d5a80, 0x2a9d8f};
const uint32_t kPots[] = {0xc8663e, 0xe8e0d4, 0x5c7a8a, 0xd6a24e, 0x8c5e4a, 0x3d3d45};
const uint32_t kSky[] = {0x8cc8f0, 0x9ad0f5, 0xa8c8e8, 0xf5c9a8};

Rgb Pick(Composer& c, const uint32_t* list, size_t n) { return c.Jitter(Rgb::Hex(list[c.rng.Next() % n]), 5, 0.03); }
#define PICK(list) Pick(c, list, sizeof(list) / sizeof(list[0]))

// One kind of small thing for a shelf, table or counter, with its size and colours.
struct Small {
  Kind kind;
  double w, h;
};

// Fills a surface (a shelf board, table top, counter) from x0 to x1 at height y with objects
// standing on it. One of them may be a spare for the Copy to add.
void FillSurface(Composer& c, double x0, double x1, double y, const std::vector<Small>& menu, int count, int spares, uint8_t on = kTable) {
  c.scene.AddFooting(on, Box{x0, y - 3, x1, y + 3});
  for (int i = 0; i < count + spares; ++i) {
    const Small& s = c.rng.Pick(menu);
    const double k = c.rng.Uniform(0.9, 1.1) * (0.8 + 0.2 * c.Small());
    const double w = s.w * k, h = s.h * k;
    Rgb c0 = PICK(kObjects), c1 = PICK(kObjects), c2 = Rgb::Hex(0xf48fb1);
    int variant = c.rng.Int(0, 2);
    switch (s.kind) {
      case Kind::PottedPlant: c0 = PICK(kPots); c1 = c.Jitter(Rgb::Hex(0x5f9e5a), 10, 0.05); break;
      case Kind::Book: variant = c.rng.Chance(0.25) ? 1 : 0; c1 = c0.Lighter(0.5); break;
      case Kind::Bottle: c0 = c.rng.Chance(0.5) ? Rgb::Hex(0x4f8a5a) : Rgb::Hex(0x9a5a30); c1 = Rgb::Hex(0xf5ecd8); break;
      case Kind::Jar: c1 = c.rng.Pick(std::vector<Rgb>{Rgb::Hex(0xc0703a), Rgb::Hex(0xe8c060), Rgb::Hex(0xa03040), Rgb::Hex(0xf0e6d0)}); break;
      case Kind::Apple: c0 = c.rng.Chance(0.7) ? Rgb::Hex(0xd8322f) : Rgb::Hex(0x8cc43c); break;
      case Kind::Frame: c1 = Rgb::Hex(0x9ccbe8); c2 = Rgb::Hex(0x7fb069); c0 = c.rng.Chance(0.5) ? PICK(kWoods) : Rgb::Hex(0x2f2f35); variant = c.rng.Int(0, 1); break;
      case Kind::Laptop: c0 = Rgb::Hex(0xa0a4ab); c1 = PICK(kObjects); break;
      case Kind::Candle: c0 = c.rng.Chance(0.5) ? Rgb::Hex(0xf5efe0) : PICK(kObjects); break;
      default: break;
    }
    c.Scatter(s.kind, Box{x0, y - h, x1, y}, w, h, c0, c1, c2, variant, i >= count, Anchor::Bottom, 10, 30);
  }
}

void Shelf(Composer& c, double x, double y, double w, int items, int spares, const std::vector<Small>& menu) {
  c.Fixed(Kind::Shelf, x, y, w, 26, PICK(kWoods));
  c.Reserve(Box::Of(x, y + 12, w, 14));  // below what stands on it
  FillSurface(c, x + 6, x + w - 6, y + 1, menu, items, spares, kShelf);
}

void WallDecor(Composer& c, const Box& wall, int n, int spares) {
  for (int i = 0; i < n + spares; ++i) {
    const int pick = c.rng.Int(0, 4);
    const bool spare = i >= n;
    if (pick == 0) {
      const double s = c.rng.Uniform(80, 110) * c.Small();
      c.Scatter(Kind::Clock, wall, s, s, PICK(kObjects), {}, {}, 0, spare, Anchor::Centre, 22);
    } else if (pick == 1) {
      const double s = c.rng.Uniform(80, 100) * c.Small();
      c.Scatter(Kind::Plate, wall, s, s, PICK(kObjects), PICK(kObjects), {}, 0, spare, Anchor::Centre, 22);
    } else {
      const double fw = c.rng.Uniform(100, 170) * c.Small(), fh = fw * c.rng.Uniform(0.7, 1.3);
      c.Scatter(Kind::Frame, wall, fw, fh, c.rng.Chance(0.5) ? PICK(kWoods) : Rgb::Hex(0x2f2f35), Rgb::Hex(0x9ccbe8).Mix(PICK(kSky), 0.5),
                PICK(kObjects).Mix(Rgb::Hex(0x7fb069), 0.5), c.rng.Int(0, 1), spare, Anchor::Centre, 22);
    }
  }
}

void FloorThings(Composer& c, double y0, double y1, int n, int spares) {
  for (int i = 0; i < n + spares; ++i) {
    const double y = c.rng.Uniform(y0, y1);
    const double s = Composer::Depth(y, y0 - 200, 0.7) * c.Small();
    const bool spare = i >= n;
    switch (c.rng.Int(0, 4)) {
      case 0: c.Scatter(Kind::PottedPlant, Box{20, y - 190 * s, Composer::W - 20, y}, 120 * s, 190 * s, PICK(kPots), c.Jitter(Rgb::Hex(0x4f9a55), 10, 0.05), PICK(kObjects), c.rng.Int(0, 2), spare); break;
      case 1: c.Scatter(Kind::Toy, Box{20, y - 70 * s, Composer::W - 20, y}, 70 * s, 70 * s, PICK(kObjects), PICK(kObjects), {}, 0, spare); break;
      case 2: c.Scatter(Kind::BookStack, Box{20, y - 80 * s, Composer::W - 20, y}, 110 * s, 80 * s, PICK(kObjects), {}, {}, 0, spare); break;
      case 3: c.Scatter(Kind::Cat, Box{20, y - 130 * s, Composer::W - 20, y}, 105 * s, 130 * s, c.Jitter(c.rng.Pick(std::vector<Rgb>{Rgb::Hex(0xf2a65a), Rgb::Hex(0x5a5a66), Rgb::Hex(0xe8e0d8)}), 6), Rgb::Hex(0xfff3e0), {}, 0, spare); break;
      default: c.Scatter(Kind::Vase, Box{20, y - 150 * s, Composer::W - 20, y}, 80 * s, 150 * s, PICK(kPots), PICK(kObjects), {}, 0, spare); break;
    }
  }
}

const std::vector<Small> kShelfMenu = {{Kind::Book, 30, 100}, {Kind::Book, 26, 86}, {Kind::Book, 34, 110}, {Kind::PottedPlant, 70, 100},
                                       {Kind::Vase, 55, 100}, {Kind::BookStack, 90, 60}, {Kind::Candle, 40, 80}, {Kind::Jar, 55, 70}};
const std::vector<Small> kTableMenu = {{Kind::Mug, 60, 60}, {Kind::Vase, 60, 120}, {Kind::BookStack, 100, 60}, {Kind::FruitBowl, 130, 80},
                                       {Kind::Candle, 40, 80}, {Kind::Teapot, 110, 90}, {Kind::Apple, 50, 50}, {Kind::Laptop, 150, 100}};
const std::vector<Small> kCounterMenu = {{Kind::Kettle, 95, 110}, {Kind::Jar, 60, 80}, {Kind::Jar, 70, 95}, {Kind::Bottle, 40, 120},
                                         {Kind::Utensils, 70, 120}, {Kind::FruitBowl, 140, 85}, {Kind::Mug, 60, 60}, {Kind::Apple, 50, 50},
                                         {Kind::PottedPlant, 70, 100}, {Kind::Teapot, 110, 90}};

Scene LivingRoom(Composer& c) {
  const double floorY = c.rng.Uniform(0.6, 0.76) * Composer::H;
  c.Fixed(Kind::Wall, 0, 0, Composer::W, floorY, PICK(kWalls), PICK(kWalls).Darker(0.12), {}, c.rng.Int(0, 3));
  c.Fixed(Kind::Floor, 0, floorY, Composer::W, Composer::H - floorY, PICK(kWoods), PICK(kWoods).Darker(0.3));
  const bool windowLeft = c.rng.Chance(0.5);
  const double ww = c.rng.Uniform(260, 320), wh = ww * 1.15;
  const double wx = windowLeft ? c.rng.Uniform(60, 140) : Composer::W - ww - c.rng.Uniform(60, 140), wy = c.rng.Uniform(60, 110);
  c.Fixed(Kind::Window, wx, wy, ww, wh, Rgb::Hex(0xf7f4ee), PICK(kSky), c.Jitter(Rgb::Hex(0x8fbf6a), 10), c.rng.Int(0, 1));
  c.Reserve(Box::Of(wx, wy, ww, wh));
  const Rgb curtain = PICK(kFabric);
  c.Object(Kind::Curtain, wx - 70, wy - 30, 110, wh + 90, curtain, PICK(kWoods));
  const int right = c.Object(Kind::Curtain, wx + ww - 40, wy - 30, 110, wh + 90, curtain, PICK(kWoods));
  c.scene.items[right].mirrored = true;
  // Sofa against the wall, cushions on it, frames above it.
  const double sofaW = c.rng.Uniform(500, 580), sofaH = sofaW * 0.45;
  const double sofaX = Composer::W / 2 - sofaW / 2 + c.rng.Bell() * 80, sofaY = floorY + 70 - sofaH;
  c.Fixed(Kind::Sofa, sofaX, sofaY, sofaW, sofaH, PICK(kFabric), PICK(kFabric));
  c.Reserve(Box::Of(sofaX, sofaY, sofaW, sofaH * 0.5));
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(90, 115) * c.Small();
    c.Scatter(Kind::Cushion, Box::Of(sofaX + sofaW * 0.12, sofaY + sofaH * 0.2, sofaW * 0.76, sofaH * 0.36), s, s, PICK(kFabric).Lighter(0.1), PICK(kObjects), {}, c.rng.Int(0, 1), i == 2, Anchor::Centre, 6);
  }
  if (c.rng.Chance(0.6)) {
    const double lh = c.rng.Uniform(360, 420);
    const double lx = sofaX + (c.rng.Chance(0.5) ? -lh * 0.45 : sofaW - lh * 0.05);
    if (c.IsFree(Box::Of(lx, floorY + 60 - lh, lh * 0.5, lh), 0)) {
      const int lamp = c.Object(Kind::FloorLamp, lx, floorY + 60 - lh, lh * 0.5, lh, PICK(kFabric).Lighter(0.3), Rgb::Hex(0x3a3a40));
      c.scene.items[lamp].mirrored = lx > sofaX;
    }
  }
  // A side table with a lamp next to the sofa.
  {
    const bool left = c.rng.Chance(0.5);
    const double stw = 120, sth = 150, stx = left ? sofaX - stw - 10 : sofaX + sofaW + 10;
    if (stx > 10 && stx + stw < Composer::W - 10 && c.IsFree(Box::Of(stx, floorY + 60 - sth, stw, sth), 4)) {
      c.Fixed(Kind::Table, stx, floorY + 60 - sth, stw, sth, PICK(kWoods));
      c.Reserve(Box::Of(stx, floorY + 74 - sth, stw, sth - 14));
      FillSurface(c, stx + 4, stx + stw - 4, floorY + 62 - sth, {{Kind::Lamp, 100, 140}, {Kind::Vase, 60, 120}, {Kind::PottedPlant, 80, 110}}, 1, 0);
    }
  }
  // Rug and coffee table in front, things on the table.
  const double tw = c.rng.Uniform(400, 480), tx = Composer::W / 2 - tw / 2 + c.rng.Bell() * 100;
  const double ty = Composer::H - c.rng.Uniform(150, 190);
  c.Fixed(Kind::Rug, tx - 140, ty + 40, tw + 280, Composer::H - ty - 50, PICK(kFabric), PICK(kFabric).Lighter(0.4));
  c.Fixed(Kind::Table, tx, ty, tw, 120, PICK(kWoods));
  c.Reserve(Box::Of(tx, ty + 14, tw, 106));
  FillSurface(c, tx + 10, tx + tw - 10, ty + 2, kTableMenu, 4 + int(c.t * 1.5), 1);
  // Shelves on the wall away from the window, then pictures wherever the wall is free.
  const double sw = c.rng.Uniform(300, 380);
  const double sx = windowLeft ? Composer::W - sw - c.rng.Uniform(60, 120) : c.rng.Uniform(60, 120);
  Shelf(c, sx, c.rng.Uniform(160, 200), sw, 6 + int(3 * c.t), 1, kShelfMenu);
  Shelf(c, sx + c.rng.Uniform(-20, 20), c.rng.Uniform(330, 360), sw * 0.8, 4 + int(2 * c.t), 1, kShelfMenu);
  WallDecor(c, Box{40, 30, Composer::W - 40, sofaY + sofaH * 0.3}, 4 + int(2 * c.t), 1);
  FloorThings(c, floorY + 80, ty + 30, 3 + int(2 * c.t), 1);
  FloorThings(c, ty + 110, Composer::H - 8, 2, 1);
  return c.scene;
}

Scene Kitchen(Composer& c) {
  const double counterY = c.rng.Uniform(0.54, 0.66) * Composer::H, counterH = 0.3 * Composer::H;
  const double floorY = counterY + counterH - 20;
  c.Fixed(Kind::Wall, 0, 0, Composer::W, floorY, PICK(kWalls), PICK(kWalls).Darker(0.1), {}, 0);
  const double tilesTop = counterY - c.rng.Uniform(200, 240);
  c.Fixed(Kind::Tiles, 0, tilesTop, Composer::W, counterY - tilesTop, c.Jitter(Rgb::Hex(c.rng.Chance(0.5) ? 0xf4f1ea : 0xcfe3e0), 6), Rgb::Hex(0xd8d2c8), {}, c.rng.Int(0, 1));
  c.Fixed(Kind::Floor, 0, floorY, Composer::W, Composer::H - floorY, PICK(kWoods).Lighter(0.15), PICK(kWoods).Darker(0.2));
  const bool fridgeLeft = c.rng.Chance(0.5);
  const double fw = 230, fh = floorY - c.rng.Uniform(140, 180) + 10;
  const double fx = fridgeLeft ? 30 : Composer::W - fw - 30;
  const Rgb cabinet = c.rng.Chance(0.5) ? PICK(kFabric).Lighter(0.15) : c.Jitter(Rgb::Hex(0xf2efe8), 4);
  const double cx0 = fridgeLeft ? fx + fw + 10 : 0, cx1 = fridgeLeft ? Composer::W : fx - 10;
  // Upper cabinets with a window between them.
  const double ww = c.rng.Uniform(260, 320), wx = (cx0 + cx1) / 2 - ww / 2 + c.rng.Bell() * 60;
  c.Fixed(Kind::Cabinet, cx0, 110, wx - cx0 - 30, tilesTop - 130, cabinet);
  c.Fixed(Kind::Cabinet, wx + ww + 30, 110, cx1 - wx - ww - 30, tilesTop - 130, cabinet);
  c.Reserve(Box::Of(cx0, 122, wx - cx0 - 30, tilesTop - 142));
  c.Reserve(Box::Of(wx + ww + 30, 122, cx1 - wx - ww - 30, tilesTop - 142));
  c.Fixed(Kind::Window, wx, 30, ww, tilesTop - 10, Rgb::Hex(0xf7f4ee), PICK(kSky), c.Jitter(Rgb::Hex(0x8fbf6a), 10), 1);
  // Things on the sill; pans hanging over the tiles on one side, a spice shelf on the other.
  FillSurface(c, wx + 20, wx + ww - 20, tilesTop - 10, {{Kind::PottedPlant, 60, 80}, {Kind::Bottle, 30, 80}, {Kind::Candle, 30, 60}}, 2, 1);
  const double mid = (cx0 + cx1) / 2;
  const bool pansLeft = c.rng.Chance(0.5);
  const double panX0 = pansLeft ? cx0 + 20 : mid + 10, panX1 = pansLeft ? mid - 10 : cx1 - 20;
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(110, 140) * c.Small();
    c.Scatter(Kind::Pan, Box{panX0, tilesTop + 14, panX1, tilesTop + 24 + s * 0.6}, s, s * 0.6, c.Jitter(Rgb::Hex(0x5a5f66), 6), {}, {}, 0, i == 2, Anchor::Centre, 14);
  }
  Shelf(c, pansLeft ? mid + 20 : cx0 + 30, tilesTop + 78, mid - cx0 - 60, 3 + int(c.t * 2), 1,
        {{Kind::Jar, 40, 52}, {Kind::Jar, 44, 58}, {Kind::Mug, 44, 44}, {Kind::Bottle, 24, 64}, {Kind::Apple, 36, 36}});
  c.Fixed(Kind::Fridge, fx, floorY - fh, fw, fh, c.rng.Chance(0.6) ? Rgb::Hex(0xe9ecef) : PICK(kFabric));
  c.Reserve(Box::Of(fx, floorY - fh, fw, fh * 0.4));
  // Magnets and notes on the fridge door.
  for (int i = 0; i < 4; ++i) {
    const double s = c.rng.Uniform(44, 60) * c.Small() + 6;
    c.Scatter(i % 2 ? Kind::Star : Kind::Apple, Box::Of(fx + 30, floorY - fh + fh * 0.42, fw - 80, fh * 0.45), s, s, PICK(kObjects), {}, {}, 0, i == 3, Anchor::Centre, 10);
  }
  c.Fixed(Kind::Counter, cx0, counterY, cx1 - cx0, counterH, cabinet, c.Jitter(Rgb::Hex(0xd9cfc0), 6));
  const double stoveW = 260, stoveX = c.rng.Uniform(cx0 + 40, cx1 - stoveW - 40);
  c.Fixed(Kind::Stove, stoveX, counterY + counterH * 0.08, stoveW, counterH * 0.84, Rgb::Hex(0xdfe3e6));
  c.Reserve(Box::Of(stoveX, counterY, stoveW, counterH));
  const double potW = 150;
  c.scene.AddFooting(kTable, Box{stoveX, counterY - 2, stoveX + stoveW, counterY + 8});  // the hob
  c.Object(Kind::Pot, stoveX + stoveW / 2 - potW / 2 + c.rng.Bell() * 30, counterY - potW * 0.7 + 4, potW, potW * 0.7, PICK(kObjects));
  FillSurface(c, cx0 + 20, stoveX - 10, counterY + 4, kCounterMenu, 3 + int(c.t * 2), 1);
  FillSurface(c, stoveX + stoveW + 10, cx1 - 20, counterY + 4, kCounterMenu, 3 + int(c.t * 2), 1);
  WallDecor(c, Box{cx0 + 20, tilesTop + 10, cx1 - 20, counterY - 20}, 1, 0);
  // Plates and bowls on top of the wall cabinets.
  FillSurface(c, cx0 + 10, wx - 40, 110, {{Kind::Vase, 50, 90}, {Kind::Jar, 50, 60}, {Kind::PottedPlant, 60, 80}, {Kind::Bottle, 30, 80}}, 2, 1);
  FillSurface(c, wx + ww + 40, cx1 - 10, 110, {{Kind::Vase, 50, 90}, {Kind::Jar, 50, 60}, {Kind::PottedPlant, 60, 80}, {Kind::Bottle, 30, 80}}, 2, 0);
  if (c.rng.Chance(0.6)) {
    const double s = 120;
    c.Scatter(Kind::Cat, Box{20, Composer::H - s - 10, Composer::W - 20, Composer::H - 5}, s * 0.8, s, c.Jitter(Rgb::Hex(0xf2a65a), 8), Rgb::Hex(0xfff3e0));
  }
  FloorThings(c, floorY + 60, Composer::H - 5, 2, 1);
  return c.scene;
}

Scene Garden(Composer& c) {
  const double horizon = c.rng.Uniform(0.3, 0.5) * Composer::H;
  c.Fixed(Kind::Sky, 0, 0, Composer::W, horizon + 60, c.Jitter(Rgb::Hex(0x6aaee8), 8), c.Jitter(Rgb::Hex(0xd6ecf8), 6), {}, 2);
  const Box skyBox{20, 20, Composer::W - 20, horizon - 90};
  if (c.rng.Chance(0.6)) c.Scatter(Kind::Sun, skyBox, 150, 150, Rgb::Hex(0xfff0b0), {}, {}, 0, false, Anchor::Centre, 30);
  for (int i = 0; i < 4; ++i) {
    const double cw = c.rng.Uniform(170, 250), ch = cw * 0.45;
    c.Scatter(Kind::Cloud, skyBox, cw, ch, Rgb::Hex(0xffffff), Rgb::Hex(0xdde8f2), {}, 0, i == 3, Anchor::Centre, 26);
  }
  for (int i = 0; i < 5; ++i) {
    const double tw = c.rng.Uniform(220, 320);
    c.Fixed(Kind::Tree, (i + c.rng.Uniform(-0.2, 0.2)) / 4.5 * Composer::W - tw / 3, horizon + 40 - tw * 1.1, tw, tw * 1.15,
            c.Jitter(Rgb::Hex(0x5f9e4f), 10, 0.05), Rgb::Hex(0x7a5a40), Rgb::Hex(0xe53935), c.rng.Chance(0.3) ? 1 : 0);
  }
  c.Fixed(Kind::Ground, 0, horizon + 20, Composer::W, Composer::H - horizon - 20, c.Jitter(Rgb::Hex(0x8cc66a), 8), c.Jitter(Rgb::Hex(0x5f9e45), 8));
  c.Fixed(Kind::Fence, 0, horizon - 50, Composer::W, 110, PICK(kWoods).Lighter(0.2));
  const int firstGround = int(c.scene.items.size());
  const bool shedLeft = c.rng.Chance(0.5);
  const double shw = c.rng.Uniform(260, 320);
  c.Object(Kind::Shed, shedLeft ? c.rng.Uniform(20, 80) : Composer::W - shw - c.rng.Uniform(20, 80), horizon + 110 - shw, shw, shw, PICK(kFabric), Rgb::Hex(0x6d4c41));
  if (c.rng.Chance(0.8)) {
    const double bw = c.rng.Uniform(240, 290);
    c.Scatter(Kind::Bench, Box{100, horizon + 100, Composer::W - 100, horizon + 260}, bw, bw * 0.45, PICK(kWoods));
  }
  const double bedY = c.rng.Uniform(horizon + 240, horizon + 300);
  for (int i = 0; i < 11 + int(5 * c.t); ++i) {
    const double s = c.rng.Uniform(0.8, 1.1) * c.Small();
    const bool tulip = c.rng.Chance(0.4);
    c.Scatter(tulip ? Kind::Tulip : Kind::Flower, Box{20, bedY - 120 * s, Composer::W - 20, bedY + 60}, (tulip ? 50 : 65) * s, 115 * s,
              PICK(kObjects), Rgb::Hex(0xffd54f), Rgb::Hex(0x4f8a4a), c.rng.Int(0, 1), i % 5 == 4, Anchor::Bottom, 4);
  }
  const Kind props[] = {Kind::WateringCan, Kind::Gnome, Kind::Birdhouse, Kind::PottedPlant, Kind::Bush, Kind::Mailbox, Kind::Bicycle, Kind::Rock};
  for (int i = 0; i < 5; ++i) {
    const double s = c.rng.Uniform(90, 120) * c.Small();
    c.Scatter(Kind::PottedPlant, Box{20, horizon + 60 - s * 1.5, Composer::W - 20, horizon + 70}, s, s * 1.5, PICK(kPots), c.Jitter(Rgb::Hex(0x4f9a55), 10, 0.05), PICK(kObjects), c.rng.Int(0, 2), i == 4, Anchor::Bottom, 8);
  }
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(50, 65) * c.Small() + 10;
    c.Scatter(Kind::Bird, Box{20, horizon - 50 - s * 0.8, Composer::W - 20, horizon - 48}, s, s * 0.8, PICK(kObjects), Rgb::Hex(0xf0d8b0), {}, 0, i == 2, Anchor::Bottom, 20);
  }
  for (int i = 0; i < 10 + int(5 * c.t); ++i) {
    const Kind k = props[c.rng.Next() % 8];
    const double y = c.rng.Uniform(bedY + 40, Composer::H - 8);
    const double s = Composer::Depth(y, horizon, 0.7) * c.Small();
    double w = 110, h = 100;
    Rgb c0 = PICK(kObjects), c1 = PICK(kObjects);
    switch (k) {
      case Kind::WateringCan: w = 120, h = 100; break;
      case Kind::Gnome: w = 80, h = 130; c0 = Rgb::Hex(0xd83a3a); break;
      case Kind::Birdhouse: w = 80, h = 170; c1 = Rgb::Hex(0x8d5a3a); break;
      case Kind::PottedPlant: w = 100, h = 150; c0 = PICK(kPots); c1 = Rgb::Hex(0x4f9a55); break;
      case Kind::Bush: w = 150, h = 110; c0 = c.Jitter(Rgb::Hex(0x4f8f45), 8); c1 = Rgb::Hex(0xf06292); break;
      case Kind::Mailbox: w = 90, h = 150; break;
      case Kind::Bicycle: w = 200, h = 120; break;
      default: w = 100, h = 60; c0 = c.Jitter(Rgb::Hex(0xa8a8b0), 8, 0.05); break;
    }
    c.Scatter(k, Box{20, y - h * s, Composer::W - 20, y}, w * s, h * s, c0, c1, Rgb::Hex(0xf48fb1), c.rng.Int(0, 2), i % 5 == 2);
  }
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(50, 65) * c.Small();
    c.Scatter(Kind::Butterfly, Box{20, horizon, Composer::W - 20, Composer::H - 80}, s, s * 0.8, PICK(kObjects), Rgb::Hex(0xffffff), {}, 0, i == 2, Anchor::Centre);
  }
  if (c.rng.Chance(0.6)) {
    const double s = 120;
    c.Scatter(c.rng.Chance(0.5) ? Kind::Cat : Kind::Dog, Box{40, Composer::H - 200, Composer::W - 40, Composer::H - 8}, s, s, c.Jitter(Rgb::Hex(0xd9a066), 10), Rgb::Hex(0x8a5a3a));
  }
  c.SortByDepth(firstGround);
  return c.scene;
}

Scene Street(Composer& c) {
  // Old terraces or taller blocks; sometimes the row breaks for a little square with trees.
  const double streetY = c.rng.Uniform(0.56, 0.78) * Composer::H;
  const double lo = c.rng.Uniform(0.3, 0.5), hi = lo + c.rng.Uniform(0.12, 0.3);
  const bool square = c.rng.Chance(0.45);
  const double gapX = c.rng.Uniform(0.1, 0.6) * Composer::W, gapW = c.rng.Uniform(0.25, 0.4) * Composer::W;
  c.Fixed(Kind::Sky, 0, 0, Composer::W, streetY, c.Jitter(Rgb::Hex(0x74b4e8), 8), c.Jitter(Rgb::Hex(0xe0eef8), 6), {}, 2);
  for (int i = 0; i < 3; ++i) {
    const double cw = c.rng.Uniform(160, 220);
    c.Scatter(Kind::Cloud, Box{20, 20, Composer::W - 20, 200}, cw, cw * 0.45, Rgb::Hex(0xffffff), Rgb::Hex(0xdde8f2), {}, 0, i == 2, Anchor::Centre, 20);
  }
  // A row of houses and shops.
  double x = c.rng.Uniform(-60, 0);
  std::vector<Box> fronts;
  while (x < Composer::W) {
    if (square && x + 100 > gapX && x < gapX + gapW) {
      x += 60;
      continue;
    }
    const double bw = c.rng.Uniform(280, 380), bh = std::min(streetY - 20, c.rng.Uniform(lo, hi) * Composer::H);
    const Rgb wall = c.rng.Pick(std::vector<Rgb>{Rgb::Hex(0xe8c9a0), Rgb::Hex(0xc9dbe0), Rgb::Hex(0xe6b8a8), Rgb::Hex(0xf0e2b8), Rgb::Hex(0xd0c4d8), Rgb::Hex(0xb8d0b0)});
    c.Fixed(Kind::Building, x, streetY - bh, bw, bh, c.Jitter(wall, 6, 0.03), Rgb::Hex(0xf5f0e8), PICK(kFabric).Darker(0.1));
    fronts.push_back(Box::Of(x, streetY - bh, bw, bh));
    c.Reserve(Box::Of(x + bw * 0.68 - 60, streetY - 180, 120, 180));  // the door
    x += bw;
  }
  for (const Box& f : fronts) {
    c.scene.AddFooting(kWall, f);
    // Upper windows, some with flower boxes; a shop awning over the ground floor.
    const int cols = 2;
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < cols; ++col) {
        const double ww = 80 * (0.85 + 0.15 * c.Small()), wh = ww * 1.25;
        const double wx = f.x0 + f.W() * (col + 0.5) / cols - ww / 2, wy = f.y0 + 50 + row * (wh + 50);
        if (wy + wh > f.y1 - 230 || wx < 4 || wx + ww > Composer::W - 4) continue;
        c.Object(Kind::Window, wx, wy, ww, wh, Rgb::Hex(0xf7f4ee), Rgb::Hex(0xa8d0ec), Rgb::Hex(0x9fc0a0), 1);
        if (c.rng.Chance(0.5)) c.Object(Kind::Planter, wx - 6, wy + wh - 22, ww + 12, 40, PICK(kWoods), PICK(kObjects));
      }
    const double aw = f.W() * 0.45, ax = f.x0 + f.W() * 0.08;
    if (ax > 4 && ax + aw < Composer::W - 4) c.Object(Kind::Awning, ax, streetY - 230, aw, 90, PICK(kObjects), Rgb::Hex(0xf5f0e8));
  }
  if (square) {
    // Trees of the square behind the gap, standing on its lawn.
    double gx0 = Composer::W, gx1 = 0;
    for (double gx = gapX; gx < gapX + gapW; gx += 10) {
      bool inFront = false;
      for (const Box& f : fronts) inFront = inFront || (gx >= f.x0 && gx <= f.x1);
      if (!inFront) gx0 = std::min(gx0, gx), gx1 = std::max(gx1, gx);
    }
    if (gx1 > gx0 + 100) {
      c.Fixed(Kind::Ground, gx0 - 10, streetY - 40, gx1 - gx0 + 20, 40, c.Jitter(Rgb::Hex(0x7fbf5a), 8), Rgb::Hex(0x6aa84f));
      for (int i = 0; i < 3; ++i) {
        const double th = c.rng.Uniform(260, 380);
        c.Scatter(Kind::Tree, Box{gx0 - 40, streetY - 20 - th, gx1 + 40, streetY - 20}, th * 0.85, th, c.Jitter(Rgb::Hex(0x5f9e4f), 10, 0.05), Rgb::Hex(0x7a5a40), Rgb::Hex(0xe53935), 0, false, Anchor::Bottom, -40);
      }
    }
  }
  c.Fixed(Kind::Road, 0, streetY, Composer::W, Composer::H - streetY, Rgb::Hex(0x5a5e66), Rgb::Hex(0xcfc8bc));
  const int firstGround = int(c.scene.items.size());
  c.BeginLayer();
  const double walk = streetY + (Composer::H - streetY) * 0.3;
  const Kind props[] = {Kind::StreetLamp, Kind::TrafficSign, Kind::Bin, Kind::Hydrant, Kind::Mailbox, Kind::Bicycle, Kind::PottedPlant, Kind::Person, Kind::Dog, Kind::Bench};
  for (int i = 0; i < 11 + int(4 * c.t); ++i) {
    const Kind k = props[c.rng.Next() % 10];
    double w = 90, h = 120;
    Rgb c0 = PICK(kObjects), c1 = PICK(kObjects), c2 = Rgb::Hex(0xf2c7a5);
    switch (k) {
      case Kind::StreetLamp: w = 120, h = 330; c0 = Rgb::Hex(0x2f3a40); break;
      case Kind::TrafficSign: w = 90, h = 220; c0 = c.rng.Chance(0.5) ? Rgb::Hex(0x1e6bd6) : Rgb::Hex(0xd32f2f); break;
      case Kind::Bin: w = 80, h = 110; c0 = c.Jitter(Rgb::Hex(0x3f7f5a), 20); break;
      case Kind::Hydrant: w = 60, h = 90; c0 = Rgb::Hex(0xd8322f); break;
      case Kind::Mailbox: w = 80, h = 140; break;
      case Kind::Bicycle: w = 190, h = 115; break;
      case Kind::PottedPlant: w = 100, h = 150; c0 = PICK(kPots); c1 = Rgb::Hex(0x4f9a55); break;
      case Kind::Person: w = 110, h = 270; c0 = PICK(kFabric); c1 = c.rng.Pick(std::vector<Rgb>{Rgb::Hex(0x3a2a20), Rgb::Hex(0x8a5a30), Rgb::Hex(0xe0c080), Rgb::Hex(0x202020)}); break;
      case Kind::Dog: w = 110, h = 100; c0 = c.Jitter(Rgb::Hex(0xd9a066), 10); c1 = Rgb::Hex(0x8a5a3a); break;
      default: w = 230, h = 100; c0 = PICK(kWoods); break;
    }
    const double y = c.rng.Uniform(streetY + 30, walk + 20);
    c.Scatter(k, Box{10, y - h, Composer::W - 10, y}, w, h, c0, c1, c2, c.rng.Int(0, 2), i % 5 == 3);
  }
  for (int i = 0; i < 3; ++i) {
    const double cw = c.rng.Uniform(300, 360) * (0.85 + 0.15 * c.Small());
    const double y = c.rng.Uniform(walk + 150, Composer::H - 20);
    c.Scatter(Kind::Car, Box{-20, y - cw * 0.45, Composer::W + 20, y}, cw, cw * 0.45, PICK(kObjects), {}, {}, 0, i == 2, Anchor::Bottom, 20);
  }
  for (int i = 0; i < 2; ++i) {
    const double bw = 60 * c.Small() + 10;
    c.Scatter(Kind::Bird, Box{20, 30, Composer::W - 20, streetY - 400}, bw, bw * 0.8, c.Jitter(Rgb::Hex(0x8a6a50), 10), Rgb::Hex(0xf0d8b0), {}, 0, i == 1, Anchor::Bottom);
  }
  c.SortByDepth(firstGround);
  return c.scene;
}

Scene Study(Composer& c) {
  const double floorY = c.rng.Uniform(0.64, 0.8) * Composer::H;
  c.Fixed(Kind::Wall, 0, 0, Composer::W, floorY, PICK(kWalls), PICK(kWalls).Darker(0.12), {}, c.rng.Int(0, 3));
  c.Fixed(Kind::Floor, 0, floorY, Composer::W, Composer::H - floorY, PICK(kWoods), PICK(kWoods).Darker(0.3));
  const double deskW = c.rng.Uniform(620, 720), deskX = Composer::W / 2 - deskW / 2 + c.rng.Bell() * 80;
  const double deskTop = floorY - c.rng.Uniform(150, 190);
  const double ww = c.rng.Uniform(300, 360), wx = deskX + deskW / 2 - ww / 2 + c.rng.Bell() * 60;
  c.Fixed(Kind::Window, wx, 60, ww, deskTop - 130, Rgb::Hex(0xf7f4ee), PICK(kSky), c.Jitter(Rgb::Hex(0x8fbf6a), 10), c.rng.Int(0, 1));
  c.Reserve(Box::Of(wx, 60, ww, deskTop - 330));
  c.Fixed(Kind::Table, deskX, deskTop, deskW, floorY + 40 - deskTop, PICK(kWoods));
  c.Reserve(Box::Of(deskX, deskTop + 14, deskW, floorY + 26 - deskTop));
  const std::vector<Small> deskMenu = {{Kind::Laptop, 170, 110}, {Kind::Lamp, 110, 150}, {Kind::Mug, 60, 60}, {Kind::BookStack, 110, 65},
                                       {Kind::PottedPlant, 80, 120}, {Kind::Candle, 40, 80}, {Kind::Apple, 50, 50}, {Kind::Vase, 60, 120}};
  FillSurface(c, deskX + 10, deskX + deskW - 10, deskTop + 2, deskMenu, 5 + int(2 * c.t), 1);
  for (int i = 0; i < 2; ++i) {
    const double s = c.rng.Uniform(110, 150);
    c.Scatter(Kind::PottedPlant, Box{20, floorY + 60 - s * 1.6, Composer::W - 20, floorY + 60}, s, s * 1.6, PICK(kPots), c.Jitter(Rgb::Hex(0x4f9a55), 10, 0.05), PICK(kObjects), c.rng.Int(0, 2), i == 1);
  }
  for (int s = 0; s < 2; ++s) {
    const double shx = s == 0 ? c.rng.Uniform(30, 70) : Composer::W - 290 - c.rng.Uniform(30, 70);
    if (shx + 290 > wx - 10 && shx < wx + ww + 10) continue;
    Shelf(c, shx, c.rng.Uniform(150, 200), 290, 4 + int(2 * c.t), 1, kShelfMenu);
    Shelf(c, shx, c.rng.Uniform(340, 380), 290, 3 + int(2 * c.t), 1, kShelfMenu);
  }
  WallDecor(c, Box{30, 30, Composer::W - 30, deskTop - 40}, 2, 1);
  c.Fixed(Kind::Rug, 80, floorY + 90, Composer::W - 160, Composer::H - floorY - 100, PICK(kFabric), PICK(kFabric).Lighter(0.4));
  FloorThings(c, floorY + 120, Composer::H - 8, 3 + int(2 * c.t), 1);
  return c.scene;
}

}  // namespace

std::vector<SceneKind> ClassicLifestyleKinds() {
  return {
      {"living_room", 9, [](Composer& c) { LivingRoom(c); }},
      {"kitchen", 8, [](Composer& c) { Kitchen(c); }},
      {"garden", 9, [](Composer& c) { Garden(c); }},
      {"street", 7, [](Composer& c) { Street(c); }},
      {"study", 6, [](Composer& c) { Study(c); }},
  };
}

}  // namespace levelgen
