#include "scene_kit.h"

#include <cmath>

namespace levelgen {

namespace {

const std::vector<uint32_t> kAnimeBright = {0xff5e78, 0xffc93c, 0x3fbf7f, 0x4d8bff, 0xb068ff, 0xff8a3d, 0x2ec4c4};
const std::vector<uint32_t> kHomeBright = {0xe4572e, 0x29a19c, 0xf2c14e, 0x4d7ea8, 0xd1495b, 0x7fb069, 0x8e6c8a, 0xf28f3b, 0x3d5a80, 0x2a9d8f};
const std::vector<uint32_t> kSkin = {0xffe6d8, 0xfddcc6, 0xf6cba9, 0xe2ad8a, 0xffefe4};
const std::vector<uint32_t> kPersonSkin = {0xf2c7a5, 0xe0ac85, 0xc68a63, 0x8d5a3c, 0xf6d5bd};
const std::vector<uint32_t> kHair = {0x2d2a3e, 0x6b3e2e, 0xf2cf73, 0xff8fb8, 0x5d8fff, 0xa987ff, 0xe5554b, 0xeeeef5, 0x3d6b4f, 0xff9f4a};
const std::vector<uint32_t> kPersonHair = {0x3a2a20, 0x8a5a30, 0xe0c080, 0x202020, 0xb0b0b0, 0xa04a2a};
const std::vector<uint32_t> kClothes = {0xe8465f, 0x3f6fe0, 0xffb43a, 0x34b38a, 0x9a5be0, 0xff7fb0, 0x2e3a66, 0xf5f0e6, 0x49b6e8, 0xd94f2b};
const std::vector<uint32_t> kCoats = {0x3f8f8a, 0xd9a441, 0xc8674a, 0x8fae7a, 0x34506e, 0xe0a3a0, 0x7b8f3a, 0x6d5a8c, 0x4c7fb5};

struct SkyColours {
  uint32_t top, bottom, glow;
  int variant;
  uint32_t cloud, shade;
};

SkyColours SkyFor(Daytime t) {
  switch (t) {
    case Daytime::Morning: return {0x6fb0ff, 0xffe3c8, 0xfff0b0, 1, 0xfffaf2, 0xf3c9c9};
    case Daytime::Sunset: return {0x4e4aa3, 0xffb26b, 0xff6f61, 1, 0xffd7b0, 0xd98aa6};
    case Daytime::Dusk: return {0x27306e, 0xe48fb4, 0xffa07a, 1, 0xf6c6dc, 0x9c7fc0};
    case Daytime::Night: return {0x0a1033, 0x3b2d72, 0, 2, 0x5a5a9a, 0x3a3a78};
    default: return {0x3d8ff0, 0xc4ecff, 0, 0, 0xffffff, 0xc9d9f5};
  }
}

}  // namespace

Rgb Kit::Pick(const std::vector<uint32_t>& list) { return c.Jitter(Rgb::Hex(list[c.rng.Next() % list.size()]), 6, 0.03); }
Rgb Kit::Bright() { return Pick(Anime() ? kAnimeBright : kHomeBright); }
Rgb Kit::Colour(const Prop& p) { return p.colours.empty() ? Bright() : Pick(p.colours); }

void Kit::ChooseLook(const std::vector<Daytime>& times, const std::vector<Season>& seasons, double snowOrRain) {
  look.time = c.rng.Pick(times);
  look.season = c.rng.Pick(seasons);
  look.weather = Weather::Clear;
  if (c.rng.Chance(snowOrRain)) look.weather = look.season == Season::Winter ? Weather::Snow : Weather::Rain;
  if (look.weather == Weather::Rain && look.time == Daytime::Day) look.time = Daytime::Morning;
  overcast = look.weather == Weather::Clear && (look.time == Daytime::Day || look.time == Daytime::Morning) && c.rng.Chance(0.35);
  c.scene.look = look;
}

void Kit::Sky(double horizon, double bottom, bool dressing) {
  SkyColours s = SkyFor(look.time);
  Rgb top = c.Jitter(Rgb::Hex(s.top), 10), low = c.Jitter(Rgb::Hex(s.bottom), 8);
  if (look.weather != Weather::Clear) top = top.Mix(Rgb::Hex(0x8a90a0), 0.55), low = low.Mix(Rgb::Hex(0xc8ccd4), 0.5);
  if (overcast) top = top.Mix(Rgb::Hex(0x9ea4b2), 0.7), low = low.Mix(Rgb::Hex(0xb4b8c0), 0.7);
  if (!Anime()) top = top.Mix(Rgb::Hex(0xa8c8e0), 0.25), low = low.Mix(Rgb::Hex(0xeef2f4), 0.2);
  c.Fixed(Kind::Sky, 0, 0, W, bottom, top, low, Rgb::Hex(s.glow), s.variant);
  if (!dressing || horizon < 200) return;
  const Box box{20, 20, W - 20, horizon - 50};
  if (look.time == Daytime::Night) {
    c.Fixed(Kind::StarField, 0, 0, W, horizon, Rgb::Hex(0xfff6c8), {}, {}, 1);
    c.Scatter(Kind::Moon, box, 130, 130, Rgb::Hex(0xfff2b3), {}, {}, 0, false, Anchor::Centre, 40);
    for (int i = 0; i < 5; ++i)
      c.Scatter(Kind::Star, box, 40 * c.Small() + 16, 40 * c.Small() + 16, Rgb::Hex(0xffe680), {}, {}, 1, i == 4, Anchor::Centre, 30);
    return;
  }
  if (look.weather == Weather::Clear && !overcast && c.rng.Chance(0.6)) {
    const double sz = look.time == Daytime::Sunset ? 220 : 150;
    c.Scatter(Kind::Sun, box, sz, sz, Rgb::Hex(look.time == Daytime::Sunset ? 0xffe08a : 0xfff4c2), {}, {}, 0, false, Anchor::Centre, 30);
  }
  const int clouds = c.rng.Int(2, 4) + (look.weather != Weather::Clear || overcast ? 2 : 0);
  Rgb cloud = Rgb::Hex(s.cloud), shade = Rgb::Hex(s.shade);
  if (look.weather != Weather::Clear || overcast) cloud = cloud.Mix(Rgb::Hex(0xb8bcc8), 0.5), shade = shade.Mix(Rgb::Hex(0x8a8e9c), 0.5);
  for (int i = 0; i <= clouds; ++i) {
    const double cw = c.rng.Uniform(160, 280), ch = cw * c.rng.Uniform(0.42, 0.55);
    c.Scatter(Kind::Cloud, box, cw, ch, cloud, shade, {}, 0, i == clouds, Anchor::Centre, 26);
  }
  if (look.weather == Weather::Clear)
    for (int i = 0; i < 3; ++i) {
      const double bw = c.rng.Uniform(55, 75) * c.Small();
      c.Scatter(Kind::Bird, box, bw, bw * 0.5, Rgb::Hex(0xf8f8ff), {}, {}, 1, i == 2, Anchor::Centre, 24);
    }
}

void Kit::Mountains(double horizon, double height) {
  const bool snow = look.season == Season::Winter || c.rng.Chance(0.4);
  Rgb m = c.Jitter(Rgb::Hex(0x8d9fd6), 12);
  if (Night()) m = m.Darker(0.45);
  c.Fixed(Kind::Mountains, -40, horizon - height, W + 80, height + 10, m, m.Lighter(0.2), snow ? Rgb::Hex(0xffffff) : Rgb::Hex(0), c.rng.Int(0, 2));
}

void Kit::FarHills(double horizon, double height) {
  Rgb g = Foliage().Mix(Rgb::Hex(0x8a9ad0), 0.45);
  if (Night()) g = g.Darker(0.4);
  c.Fixed(Kind::Hills, 0, horizon - height, W, height + 40, g.Lighter(0.08), g.Darker(0.08));
}

void Kit::SeaBand(double top, double bottom, bool glitter) {
  Rgb s = c.Jitter(Rgb::Hex(0x2f8fd8), 8), low = c.Jitter(Rgb::Hex(0x5fd0e0), 8);
  if (look.time == Daytime::Sunset) s = Rgb::Hex(0x6a5fb0);
  if (Night()) s = s.Darker(0.55), low = low.Darker(0.5);
  c.Fixed(Kind::Sea, 0, top, W, bottom - top, s, low, Rgb::Hex(0xffd79a), glitter || look.time == Daytime::Sunset ? 1 : 0);
}

void Kit::City(double horizon, double height) {
  const bool dark = Night();
  c.Fixed(Kind::Skyline, 0, horizon - height, W, height, dark ? Rgb::Hex(0x1d1b45) : c.Jitter(Rgb::Hex(0x9aa6c4), 8),
          dark ? Rgb::Hex(0x2b2660) : Rgb::Hex(0xc0c8dc), dark ? Rgb::Hex(0xffd36b) : Rgb::Hex(0xe8eef8));
}

double Kit::Open(double lo, double hi, Far far, int land) {
  const double horizon = c.rng.Uniform(lo, hi) * H;
  Sky(horizon, horizon + 40);
  switch (far) {
    case kMountains: Mountains(horizon + 10, c.rng.Uniform(140, 240)); break;
    case kHills: FarHills(horizon + 10, c.rng.Uniform(60, 120)); break;
    case kSea: SeaBand(horizon, horizon + 120); break;
    case kCity: City(horizon + 10, c.rng.Uniform(100, 180)); break;
    default: break;
  }
  if (far != kSea && land == 0 && c.rng.Chance(0.5)) NearHill(horizon);
  Land(horizon + (far == kSea ? 110 : 20), land);
  return horizon;
}

void Kit::NearHill(double horizon) {
  // A hillside close by on one side, rising well above the horizon; nothing hangs in front of
  // it, and what stands on it stands on its slope.
  const double hw = c.rng.Uniform(0.4, 0.7) * W, rise = c.rng.Uniform(0.35, 0.7) * horizon;
  const bool left = c.rng.Chance(0.5);
  const double x = left ? 0 : W - hw, y = horizon - rise, h = rise + 40;
  Rgb g = Foliage();
  if (look.season == Season::Winter) g = Rgb::Hex(0xe8eef6);
  g = g.Mix(Rgb::Hex(0x8a9ad0), 0.2);
  if (Night()) g = g.Mix(Rgb::Hex(0x2a2858), 0.6);
  else if (look.time == Daytime::Sunset) g = g.Mix(Rgb::Hex(0xffa060), 0.15);
  c.Fixed(Kind::Hills, x, y, hw, h, g.Lighter(0.06), g.Darker(0.1), {}, 1);
  c.scene.items.back().mirrored = !left;
  for (double u = 0; u < 1; u += 1.0 / 32) {
    const double top = y + HillSlope(left ? u + 1.0 / 32 : 1 - u) * h;
    c.scene.AddFooting(kGround, Box{x + u * hw, top, x + (u + 1.0 / 32) * hw, y + h});
  }
}

Rgb Kit::Foliage() const {
  switch (look.season) {
    case Season::Spring: return Rgb::Hex(0x8ad36a);
    case Season::Autumn: return Rgb::Hex(0xd89a3c);
    case Season::Winter: return Rgb::Hex(0x7a9a7a);
    default: return Rgb::Hex(0x6cbf5a);
  }
}

void Kit::Land(double y, int variant) {
  Rgb a, b;
  int v = 0;
  if (variant == 1) a = Rgb::Hex(0xf7e3b0), b = Rgb::Hex(0xe9c98a), v = 1;                  // sand
  else if (variant == 2) a = Rgb::Hex(0xc9c2b6), b = Rgb::Hex(0xa8a094), v = 1;             // paving
  else if (look.season == Season::Winter) a = Rgb::Hex(0xf4f8fc), b = Rgb::Hex(0xd4e0ee), v = 1;  // snow
  else a = Foliage(), b = Foliage().Darker(0.15);
  a = c.Jitter(a, 6, 0.03), b = c.Jitter(b, 6, 0.03);
  // Grass or snow often has a lane or footpath across it, running off towards the horizon.
  Rgb lane;
  if (variant == 0 && c.rng.Chance(0.6)) {
    lane = look.season == Season::Winter ? Pick({0xc4ccd8, 0xb8c0cc}) : Pick({0xd8c8a0, 0xc8b088, 0xb89870, 0xd0ccc4});
    v += 10;
  }
  if (Night()) a = a.Mix(Rgb::Hex(0x2a2858), 0.55), b = b.Mix(Rgb::Hex(0x1c1a40), 0.55), lane = lane.Mix(Rgb::Hex(0x2a2858), 0.55);
  else if (look.time == Daytime::Sunset) a = a.Mix(Rgb::Hex(0xffa060), 0.18), b = b.Mix(Rgb::Hex(0xa06040), 0.15), lane = lane.Mix(Rgb::Hex(0xffa060), 0.15);
  c.Fixed(Kind::Ground, 0, y, W, H - y, a, b, lane, v);
}

void Kit::Room(double floorY, const std::vector<uint32_t>& walls, const std::vector<uint32_t>& floors, bool tiles, bool sides) {
  // Now and then a deep-coloured room, so that not every room is a pale wall over a wood floor.
  const std::vector<uint32_t> deep = {0x34506e, 0x3f6f5a, 0x8a4a3a, 0x4a4a58, 0x6a3a5a, 0x2a5a6a};
  Rgb wall = c.rng.Chance(0.4) ? Pick(deep) : Pick(walls);
  // A place's own colours may be deep too (a cellar's brick, a shop's dark green).
  const bool deepWall = 0.299 * wall.r + 0.587 * wall.g + 0.114 * wall.b < 0.5;
  // Lamplight at night: the walls sink into a warm dusk.
  if (look.time == Daytime::Night) wall = wall.Mix(Rgb::Hex(0x3a2a38), 0.55);
  const int variant = c.rng.Int(0, 4);
  c.Fixed(Kind::Wall, 0, 0, W, floorY, wall, wall.Darker(0.12), {}, variant);
  doorFloor_ = floorY, doorWall_ = wall;
  // Seen from a little below, a room shows its ceiling; nothing hangs up there.
  if (floorY >= 0.5 * H && c.rng.Chance(0.45)) {
    ceiling_ = c.rng.Uniform(0.05, 0.09) * H;
    const Rgb top = deepWall || c.rng.Chance(0.5) ? Pick({0xf2eee6, 0xe8e4dc}) : wall.Mix(Rgb::Hex(0xffffff), 0.3).Darker(0.1);
    c.Fixed(Kind::Ceiling, 0, 0, W, ceiling_, top, Pick({0x7d5538, 0x9c6b45, 0x5a3a2a}), {}, c.rng.Int(0, 1));
    c.Reserve(Box{0, 0, W, ceiling_ + 8});
  }
  // Where the viewer stands: square to the back wall, or turned so that one side wall shows,
  // or in the middle of the room with both showing.
  const double view = c.rng.Unit();
  if (sides && view > 0.35) {
    const bool both = view > 0.7, leftSide = c.rng.Chance(0.5);
    const double drop = c.rng.Uniform(0.45, 0.85);
    const double a = both || leftSide ? c.rng.Uniform(0.12, both ? 0.26 : 0.38) * W : 0;
    const double b = both || !leftSide ? W - c.rng.Uniform(0.12, both ? 0.26 : 0.38) * W : W;
    SideWalls(floorY, a, b, drop, wall.Darker(c.rng.Uniform(0.18, 0.4)));
  }
  // A deep-coloured room mostly stands on dark boards or slate and terracotta tiles.
  const bool pale = c.rng.Chance(deepWall ? 0.1 : 0.85), dark = deepWall && c.rng.Chance(0.7);
  if (tiles)
    c.Fixed(Kind::Tiles, 0, floorY, W, H - floorY, pale ? Pick({0xf4f2ee, 0xe8ecf0}) : dark ? Pick({0x6a7078, 0x9a5a40, 0x5a6a68, 0x7a6a5a}) : Pick(floors),
            Rgb::Hex(dark ? 0x4a4640 : 0xb8b0a4), {}, c.rng.Int(0, 1));
  else {
    const Rgb f = pale ? Pick({0xe8d8bc, 0xf0e4cc, 0xdcd0c0}) : dark ? Pick({0x6a4a34, 0x5a4038, 0x4a4a50}) : Pick(floors);
    c.Fixed(Kind::Floor, 0, floorY, W, H - floorY, f, f.Darker(0.3));
  }
}

void Kit::SideWalls(double floorY, double left, double right, double drop, Rgb wall) {
  for (int side = 0; side < 2; ++side) {
    const double sw = side == 0 ? left : W - right;
    if (sw < 1) continue;
    const double bottom = std::min(H + 40, floorY + sw * drop);
    Item it;
    it.kind = Kind::SideWall;
    it.x = side == 0 ? 0 : right, it.y = 0, it.w = sw, it.h = bottom;
    it.c[0] = side == 0 ? wall : wall.Lighter(0.06), it.c[1] = wall.Darker(0.25);
    SideWallShape shape;
    shape.bottom = floorY / bottom;
    shape.top = ceiling_ / bottom;
    // A wide side wall often has a window, the room's daylight coming in from the side.
    shape.window = sw > 0.16 * W && c.rng.Chance(0.55);
    it.variant = shape.Encode();
    if (shape.window) {
      it.c[2] = c.Jitter(look.time == Daytime::Night ? Rgb::Hex(0x1c2250) : look.time == Daytime::Sunset ? Rgb::Hex(0xf5b890) : Rgb::Hex(0x9ad0f5), 6);
    }
    it.mirrored = side == 1;
    sides_.push_back(it);
    // Nothing stands or hangs on it: keep its face and the floor line below it clear.
    const double x0 = it.x, x1 = it.x + sw;
    c.Reserve(Box{x0, 0, x1, floorY});
    for (int i = 0; i < 4; ++i) {
      const double near = i / 4.0, far = (i + 1) / 4.0;  // shares of the way in from the edge
      const double xa = side == 0 ? x0 + sw * near : x1 - sw * far, xb = side == 0 ? x0 + sw * far : x1 - sw * near;
      c.Reserve(Box{xa, floorY, xb, floorY + (bottom - floorY) * (1 - near)});
    }
  }
}

void Kit::WindowAt(double x, double y, double w, double h) {
  // A window on the back wall stays clear of the side walls, where there is room for it.
  double lo = 0, hi = W;
  for (const Item& s : sides_) (s.mirrored ? hi : lo) = s.mirrored ? s.x : s.x + s.w;
  if (hi - lo > w + 40) x = std::clamp(x, lo + 20, hi - w - 20);
  if (ceiling_ > 0 && y < ceiling_ + 20) h -= ceiling_ + 20 - y, y = ceiling_ + 20;
  const Rgb view = look.time == Daytime::Night ? Rgb::Hex(0x1c2250) : look.time == Daytime::Sunset ? Rgb::Hex(0xf5b890) : Rgb::Hex(0x9ad0f5);
  c.Fixed(Kind::Window, x, y, w, h, Rgb::Hex(0xf7f4ee), c.Jitter(view, 6), c.Jitter(Foliage(), 8), c.rng.Int(0, 1));
  c.Reserve(Box::Of(x, y, w, h));
}

int Kit::Place(const Prop& p, const Box& region, bool spare, double scale, double gap) {
  const double w = p.w * scale, h = p.h * scale;
  const Rgb c1 = p.c1 ? c.Jitter(Rgb::Hex(p.c1), 5, 0.03) : Bright();
  const Rgb c2 = p.c2 ? Rgb::Hex(p.c2) : Rgb::Hex(0x4f9a55);
  Box r = region;
  // Region is where the bottom edge (or centre) may go; the box then lies above it.
  if (p.anchor == Anchor::Bottom) r.y0 -= h; else r.y0 -= h / 2, r.y1 += h / 2;
  return c.Scatter(p.kind, r, w, h, Colour(p), c1, c2, c.rng.Int(0, std::max(0, p.variants - 1)), spare, p.anchor, gap);
}

int Kit::PlaceAt(const Prop& p, double x, double bottom, double scale) {
  const double w = p.w * scale, h = p.h * scale;
  const Rgb c1 = p.c1 ? c.Jitter(Rgb::Hex(p.c1), 5, 0.03) : Bright();
  const Rgb c2 = p.c2 ? Rgb::Hex(p.c2) : Rgb::Hex(0x4f9a55);
  if (!c.IsFree(Box::Of(x, bottom - h, w, h), 6)) return -1;
  const int i = c.Object(p.kind, x, bottom - h, w, h, Colour(p), c1, c2, c.rng.Int(0, std::max(0, p.variants - 1)), p.anchor);
  c.scene.items[size_t(i)].mirrored = c.rng.Chance(0.5);
  return i;
}

void Kit::Scatter(const Menu& menu, double y0, double y1, double horizon, int n, int spareEvery, double x0, double x1) {
  for (int i = 0; i < n; ++i) {
    const Prop& p = c.rng.Pick(menu);
    const double y = c.rng.Uniform(y0, y1);
    const double s = Composer::Depth(y, horizon, 0.6) * c.Small();
    Place(p, Box{x0, y, x1, y + 1}, spareEvery > 0 && i % spareEvery == spareEvery - 1, s, 12);
  }
}

void Kit::Surface(double x0, double x1, double y, const Menu& menu, int n, int spares, uint8_t on) {
  c.scene.AddFooting(on, Box{x0, y - 3, x1, y + 3});
  for (int i = 0; i < n + spares; ++i) {
    const Prop& p = c.rng.Pick(menu);
    const double k = c.rng.Uniform(0.9, 1.1) * (0.8 + 0.2 * c.Small());
    const double w = p.w * k, h = p.h * k;
    const Rgb c1 = p.c1 ? c.Jitter(Rgb::Hex(p.c1), 5, 0.03) : Bright();
    c.Scatter(p.kind, Box{x0, y - h, x1, y}, w, h, Colour(p), c1, p.c2 ? Rgb::Hex(p.c2) : Rgb::Hex(0xf48fb1),
              c.rng.Int(0, std::max(0, p.variants - 1)), i >= n, Anchor::Bottom, 10, 30);
  }
}

void Kit::ShelfWith(double x, double y, double w, const Menu& menu, int n, int spares) {
  c.Fixed(Kind::Shelf, x, y, w, 26, c.Jitter(Rgb::Hex(0xa8744f), 8, 0.05));
  c.Reserve(Box::Of(x, y + 12, w, 14));
  Surface(x + 6, x + w - 6, y + 1, menu, n, spares, kShelf);
}

void Kit::Hang(const Menu& menu, const Box& region, int n, int spares) {
  for (int i = 0; i < n + spares; ++i) {
    const Prop& p = c.rng.Pick(menu);
    const double k = c.rng.Uniform(0.85, 1.15) * c.Small();
    const Rgb c1 = p.c1 ? c.Jitter(Rgb::Hex(p.c1), 5, 0.03) : Bright();
    c.Scatter(p.kind, region, p.w * k, p.h * k, Colour(p), c1, p.c2 ? Rgb::Hex(p.c2) : Rgb::Hex(0x7fb069),
              c.rng.Int(0, std::max(0, p.variants - 1)), i >= n, Anchor::Centre, 20);
  }
}

void Kit::Character(double cx, double bottom, double h) {
  // Whole in the picture, dressed for the weather, standing on the floor or the ground.
  const double w = h * (Anime() ? 0.56 : 0.42);
  cx = std::clamp(cx, w / 2 + 4, W - w / 2 - 4);
  bottom = std::min(bottom, H - 2);
  h = std::min(h, bottom - 4);
  Item probe;
  probe.kind = Anime() ? Kind::Character : Kind::Person;
  probe.x = cx - w / 2, probe.y = bottom - h, probe.w = w, probe.h = h;
  if (!c.scene.FootingOf(probe)) return;
  const Outfit outfit = OutfitFor(look, c.scene.Indoor());
  if (!Anime()) {
    if (!c.IsFree(Box::Of(cx - w / 2, bottom - h, w, h), 4)) return;
    const int i = c.Object(Kind::Person, cx - w / 2, bottom - h, w, h, Pick(kCoats), Pick(kPersonHair), Pick(kPersonSkin), c.rng.Int(0, 2));
    c.scene.items[size_t(i)].mirrored = c.rng.Chance(0.5);
    c.scene.items[size_t(i)].outfit = outfit;
    return;
  }
  const bool hatted = c.rng.Chance(0.3);
  int variant = c.rng.Int(0, 7);
  if (hatted && variant % 4 == 3) --variant;  // spiky hair would poke through the hat
  const int ch = c.Object(Kind::Character, cx - w / 2, bottom - h, w, h, Pick(kClothes), Pick(kHair), Pick(kSkin), variant);
  c.scene.items[size_t(ch)].outfit = outfit;
  const bool m = c.rng.Chance(0.5);
  c.scene.items[size_t(ch)].mirrored = m;
  const double hr = std::min(w * 0.4, h * 0.24), hcy = bottom - h + hr + h * 0.02;
  if (hatted) {
    const double hw = hr * 2.5, hh = hr * 1.1;
    const int hat = c.Object(Kind::Hat, cx - hw / 2, hcy - hr * 1.45, hw, hh, Bright(), {}, {}, c.rng.Int(0, 1));
    c.scene.items[size_t(hat)].mirrored = m;
    c.Attach(hat, ch);
  } else {
    const double bw = hr * 0.95, bh = hr * 0.6;
    const double bx = m ? cx - hr * 0.75 - bw / 2 : cx + hr * 0.75 - bw / 2;
    c.Attach(c.Object(Kind::Bow, bx, hcy - hr * 0.95, bw, bh, Bright()), ch);
  }
}

void Kit::People(int n, double bottomLo, double bottomHi, double hLo, double hHi) {
  // Now and then one more: a place with someone in it is seldom like another.
  if (n > 0 && c.rng.Chance(0.5)) ++n;
  for (int i = 0; i < n; ++i) {
    const double h = c.rng.Uniform(hLo, hHi);
    const double lo = n == 1 ? 0.2 : double(i) / n + 0.06, hi = n == 1 ? 0.8 : double(i + 1) / n - 0.06;
    Character(c.rng.Uniform(lo, hi) * W, c.rng.Uniform(bottomLo, bottomHi), h);
  }
}

void Kit::FrameView(int first) {
  const bool open = !c.scene.items.empty() && c.scene.items[0].kind == Kind::Sky;
  const bool left = c.rng.Chance(0.5);
  Item it;
  it.detail = c.rng.Seed32();
  if (open) {
    // A near tree at one edge, its crown over a top corner, as a painter frames a view.
    const double s = c.rng.Uniform(700, 950);
    it.kind = look.season == Season::Spring && c.rng.Chance(0.6) ? Kind::BlossomTree : look.season == Season::Winter ? Kind::PineTree : Kind::Tree;
    it.w = s, it.h = s * c.rng.Uniform(1.0, 1.2);
    it.x = left ? -s * c.rng.Uniform(0.3, 0.42) : W - s * c.rng.Uniform(0.58, 0.7);
    it.y = H + c.rng.Uniform(20, 160) - it.h;
    Rgb leaves = it.kind == Kind::BlossomTree ? Rgb::Hex(0xffb7cf) : Foliage().Darker(0.08);
    if (Night()) leaves = leaves.Mix(Rgb::Hex(0x1c1a40), 0.5);
    it.c[0] = c.Jitter(leaves, 8, 0.04), it.c[1] = Rgb::Hex(0x5a3a2a), it.c[2] = Rgb::Hex(0xffe0ea);
  } else if (c.rng.Chance(0.5)) {
    // A big plant close by in a bottom corner.
    it.kind = Kind::PottedPlant;
    it.h = H * c.rng.Uniform(0.55, 0.8), it.w = it.h * c.rng.Uniform(0.55, 0.7);
    it.x = left ? -it.w * c.rng.Uniform(0.2, 0.35) : W - it.w * c.rng.Uniform(0.65, 0.8);
    it.y = H + it.h * c.rng.Uniform(0.05, 0.15) - it.h;
    it.variant = c.rng.Int(0, 2);
    it.c[0] = Pick({0xc8663e, 0xe8e0d4, 0x5c7a8a, 0x3d3d45}), it.c[1] = c.Jitter(Rgb::Hex(0x4f9a55), 10, 0.05), it.c[2] = Bright();
  } else {
    // A long curtain at one edge of the room.
    it.kind = Kind::Curtain;
    it.w = c.rng.Uniform(180, 260), it.h = H * c.rng.Uniform(0.75, 0.95);
    it.x = left ? -it.w * 0.1 : W - it.w * 0.9;
    it.y = -10;
    it.c[0] = Bright().Darker(0.1), it.c[1] = Rgb::Hex(0xd4a76f);
  }
  it.mirrored = !left;
  // It stands nearest: in front of everything, and no one stands hidden behind it.
  auto& items = c.scene.items;
  const Box near = it.Rect();
  for (int i = first; i < int(items.size()); ++i) {
    const Item& m = items[size_t(i)];
    if ((m.kind == Kind::Character || m.kind == Kind::Person) && m.parent < 0 && m.Rect().Near(near, 0)) {
      const Box o{std::max(m.x, near.x0), std::max(m.y, near.y0), std::min(m.x + m.w, near.x1), std::min(m.y + m.h, near.y1)};
      if (o.W() > m.w * 0.25) c.scene.Drop(i);
    }
  }
  items.push_back(it);
}

void Kit::Doorway(int& first) {
  // Rooms often open onto the next one or the garden, or keep their books in a tall case,
  // somewhere along the back wall where nothing hangs.
  if (doorFloor_ <= 0) return;
  auto& items = c.scene.items;
  const int pieces = c.rng.Chance(0.9) ? (c.rng.Chance(0.6) ? 2 : 1) : 0;
  for (int piece = 0; piece < pieces; ++piece) {
    const int variant = c.rng.Int(0, 2);
    const double dh = std::min({doorFloor_ - 20, doorFloor_ * c.rng.Uniform(0.68, 0.9), doorFloor_ - ceiling_ - 20});
    const double dw = variant == 1 ? c.rng.Uniform(0.3, 0.6) * dh : dh * c.rng.Uniform(0.4, 0.5);
    for (int attempt = 0; attempt < 12; ++attempt) {
      const Box b = Box::Of(c.rng.Uniform(20, W - dw - 20), doorFloor_ + 8 - dh, dw, dh);
      bool free = true;
      for (int i = 0; i < first && free; ++i) {
        const Item& it = items[size_t(i)];
        if (it.kind == Kind::Wall || it.kind == Kind::Floor || it.kind == Kind::Tiles || it.kind == Kind::Ceiling || (!it.visible && !it.spare)) continue;
        free = !it.Rect().Expanded(12).Near(b, 0);
      }
      for (const Item& s : sides_) free = free && !s.Rect().Near(b, 0);
      if (!free) continue;
      Item d;
      d.kind = Kind::Doorway;
      d.variant = variant;
      d.detail = c.rng.Seed32();
      d.x = b.x0, d.y = b.y0, d.w = dw, d.h = dh;
      if (variant == 0)
        d.c[0] = doorWall_.Darker(c.rng.Uniform(0.15, 0.4)), d.c[1] = Pick({0xf5f0e8, 0xb07a50, 0x7d5538, 0x3a3a40}), d.c[2] = doorWall_.Mix(Rgb::Hex(0x8a6a4a), 0.5).Darker(0.2);
      else if (variant == 1)
        d.c[1] = Pick({0x7d5538, 0x9c6b45, 0x5a3a2a, 0xe8e0d4, 0x34506e}), d.c[0] = d.c[1].Darker(0.35);
      else
        d.c[0] = Night() ? Pick({0x1c2250}) : look.time == Daytime::Sunset ? Pick({0xf5b890}) : Pick({0x9ad0f5, 0xa8c8e8}), d.c[1] = Pick({0xf7f4ee, 0x3a3a40, 0xb07a50}),
        d.c[2] = c.Jitter(Foliage(), 8).Darker(Night() ? 0.6 : 0);
      d.mirrored = c.rng.Chance(0.5);
      for (Item& m : items)
        if (m.parent >= first) ++m.parent;
      items.insert(items.begin() + first, d);
      ++first;
      break;
    }
  }
}

void Kit::Finish(int first) {
  Doorway(first);
  const bool framed = c.rng.Chance(0.35);
  // The side walls come in front of the back wall's things, behind the near frame and the floor's.
  auto& items = c.scene.items;
  const int n = int(sides_.size());
  for (Item& m : items)
    if (m.parent >= first) m.parent += n;
  items.insert(items.begin() + first, sides_.begin(), sides_.end());
  first += n;
  c.SortByDepth(first);
  if (framed) FrameView(first);

  // Weather falls only where the picture is open to the sky.
  if (c.scene.items.empty() || c.scene.items[0].kind != Kind::Sky) return;
  if (look.weather == Weather::Snow) c.Fixed(Kind::Weather, 0, 0, W, H, Rgb::Hex(0xffffff), {}, {}, 0);
  else if (look.weather == Weather::Rain) c.Fixed(Kind::Weather, 0, 0, W, H, Rgb::Hex(0xdfe8f4), {}, {}, 1);
  else if (look.season == Season::Autumn && c.rng.Chance(0.4))
    c.Fixed(Kind::PetalRain, 0, 0, W, H, Rgb::Hex(0xf5a04a), {}, {}, 0);
}

void MirrorScene(Scene& s) {
  for (Item& it : s.items) {
    it.x = s.width - (it.x + it.w);
    it.mirrored = !it.mirrored;
  }
  for (Footing& f : s.footings) f.box = {s.width - f.box.x1, f.box.y0, s.width - f.box.x0, f.box.y1};
}

}  // namespace levelgen
