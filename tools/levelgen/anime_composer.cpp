// Anime scenes: cel-shaded outdoor views with big-eyed characters, blossoms and wide skies.
#include <cmath>

#include "composer.h"
#include "level_planner.h"
#include "scene_kinds.h"

namespace levelgen {

namespace {

enum class TimeOfDay { Day, Morning, Sunset, Dusk, Night };

struct SkyLook {
  Rgb top, bottom, glow;
  int variant;
  Rgb cloud, cloudShade;
};

SkyLook Sky(TimeOfDay tod, Composer& c) {
  switch (tod) {
    case TimeOfDay::Day:
      return {c.Jitter(Rgb::Hex(0x3d8ff0), 10), c.Jitter(Rgb::Hex(0xc4ecff), 6), {}, 0,
              Rgb::Hex(0xffffff), Rgb::Hex(0xc9d9f5)};
    case TimeOfDay::Morning:
      return {c.Jitter(Rgb::Hex(0x6fb0ff), 8), c.Jitter(Rgb::Hex(0xffe3c8), 8), Rgb::Hex(0xfff0b0), 1,
              Rgb::Hex(0xfffaf2), Rgb::Hex(0xf3c9c9)};
    case TimeOfDay::Sunset:
      return {c.Jitter(Rgb::Hex(0x4e4aa3), 10), c.Jitter(Rgb::Hex(0xffb26b), 8), Rgb::Hex(0xff6f61), 1,
              Rgb::Hex(0xffd7b0), Rgb::Hex(0xd98aa6)};
    case TimeOfDay::Dusk:
      return {c.Jitter(Rgb::Hex(0x27306e), 10), c.Jitter(Rgb::Hex(0xe48fb4), 10), Rgb::Hex(0xffa07a), 1,
              Rgb::Hex(0xf6c6dc), Rgb::Hex(0x9c7fc0)};
    case TimeOfDay::Night:
      return {c.Jitter(Rgb::Hex(0x0a1033), 8), c.Jitter(Rgb::Hex(0x3b2d72), 10), {}, 2,
              Rgb::Hex(0x5a5a9a), Rgb::Hex(0x3a3a78)};
  }
  return {};
}

const uint32_t kSkin[] = {0xffe6d8, 0xfddcc6, 0xf6cba9, 0xe2ad8a, 0xffefe4};
const uint32_t kHair[] = {0x2d2a3e, 0x6b3e2e, 0xf2cf73, 0xff8fb8, 0x5d8fff, 0xa987ff,
                          0xe5554b, 0xeeeef5, 0x3d6b4f, 0xff9f4a};
const uint32_t kClothes[] = {0xe8465f, 0x3f6fe0, 0xffb43a, 0x34b38a, 0x9a5be0, 0xff7fb0,
                             0x2e3a66, 0xf5f0e6, 0x49b6e8, 0xd94f2b};
const uint32_t kFlower[] = {0xff6f91, 0xffd23f, 0xffffff, 0xc77dff, 0xff8c42, 0x6ec6ff, 0xff4d6d};
const uint32_t kBright[] = {0xff5e78, 0xffc93c, 0x3fbf7f, 0x4d8bff, 0xb068ff, 0xff8a3d, 0x2ec4c4};

Rgb Pick(Composer& c, const uint32_t* list, size_t n) { return c.Jitter(Rgb::Hex(list[c.rng.Next() % n]), 6, 0.03); }
#define PICK(list) Pick(c, list, sizeof(list) / sizeof(list[0]))

// A character standing with its feet at `bottom`, plus a bow or hat that can change on its own.
void AddCharacter(Composer& c, double cx, double bottom, double h, Rgb clothes) {
  const double w = h * 0.56;
  const bool hatted = c.rng.Chance(0.35);
  int variant = c.rng.Int(0, 7);
  if (hatted && variant % 4 == 3) --variant;  // spiky hair would poke through the hat
  const int ch = c.Object(Kind::Character, cx - w / 2, bottom - h, w, h, clothes, PICK(kHair), PICK(kSkin), variant);
  c.scene.items[ch].mirrored = c.rng.Chance(0.5);
  c.scene.items[ch].outfit = OutfitFor(c.scene.look, c.scene.Indoor());
  const double hr = std::min(w * 0.4, h * 0.24), hcy = bottom - h + hr + h * 0.02;
  const bool m = c.scene.items[ch].mirrored;
  if (hatted) {
    const double hw = hr * 2.5, hh = hr * 1.1;
    const int hat = c.Object(Kind::Hat, cx - hw / 2, hcy - hr * 1.45, hw, hh, PICK(kBright), {}, {}, c.rng.Int(0, 1));
    c.scene.items[hat].mirrored = m;
    c.Attach(hat, ch);
  } else {
    const double bw = hr * 0.95, bh = hr * 0.6;
    const double bx = m ? cx - hr * 0.75 - bw / 2 : cx + hr * 0.75 - bw / 2;
    const int bow = c.Object(Kind::Bow, bx, hcy - hr * 0.95, bw, bh, PICK(kBright));
    c.Attach(bow, ch);
  }
}

void SkyDressing(Composer& c, const SkyLook& sky, TimeOfDay tod, double horizon) {
  const Box skyBox{20, 20, Composer::W - 20, horizon - 60};
  if (tod == TimeOfDay::Night) {
    c.Fixed(Kind::StarField, 0, 0, Composer::W, horizon, Rgb::Hex(0xfff6c8), {}, {}, 1);
    c.Scatter(Kind::Moon, skyBox, 150, 150, Rgb::Hex(0xfff2b3), {}, {}, 0, false, Anchor::Centre, 40);
    for (int i = 0; i < 6; ++i)
      c.Scatter(Kind::Star, skyBox, 44 * c.Small() + 16, 44 * c.Small() + 16, Rgb::Hex(0xffe680), {}, {}, 1, i >= 4, Anchor::Centre, 30);
  } else {
    if (c.rng.Chance(0.6)) {
      const double s = tod == TimeOfDay::Sunset ? 260 : 170;
      c.Scatter(Kind::Sun, Box{60, 30, Composer::W - 60, horizon - 30}, s, s,
                tod == TimeOfDay::Sunset ? Rgb::Hex(0xffe08a) : Rgb::Hex(0xfff4c2), {}, {}, 0, false, Anchor::Centre, 30);
    }
    const int clouds = c.rng.Int(3, 5);
    for (int i = 0; i < clouds + 1; ++i) {
      const double cw = c.rng.Uniform(170, 290) * (0.8 + 0.2 * c.Small()), ch = cw * c.rng.Uniform(0.42, 0.55);
      c.Scatter(Kind::Cloud, skyBox, cw, ch, sky.cloud, sky.cloudShade, {}, 0, i == clouds, Anchor::Centre, 30);
    }
    const int birds = c.rng.Int(1, 3);
    for (int i = 0; i < birds + 1; ++i) {
      const double bw = c.rng.Uniform(60, 80) * c.Small();
      c.Scatter(Kind::Bird, skyBox, bw, bw * 0.5, Rgb::Hex(0xf8f8ff), {}, {}, 1, i == birds, Anchor::Centre, 24);
    }
  }
}

// Small things on the ground between y0 and y1, sized by depth.
void GroundScatter(Composer& c, double y0, double y1, double horizon, int n, bool spares) {
  const Kind kinds[] = {Kind::Flower, Kind::Flower, Kind::Tulip, Kind::Mushroom, Kind::Rock,
                        Kind::GrassTuft, Kind::Flower, Kind::Tulip};
  for (int i = 0; i < n; ++i) {
    const Kind k = kinds[c.rng.Next() % 8];
    const double y = c.rng.Uniform(y0, y1);
    const double s = Composer::Depth(y, horizon) * c.Small();
    double w = 70, h = 100;
    Rgb c0 = PICK(kFlower), c1 = Rgb::Hex(0xffd23f), c2 = Rgb::Hex(0x4caf50);
    switch (k) {
      case Kind::Flower: w = 70, h = 110; if (c0.Lightness() > 0.9) c1 = Rgb::Hex(0xffb400); break;
      case Kind::Tulip: w = 55, h = 110; c2 = Rgb::Hex(0x3f9e4d); break;
      case Kind::Mushroom: w = 70, h = 70; c0 = c.rng.Chance(0.6) ? Rgb::Hex(0xe84a4a) : Rgb::Hex(0xc98a4b); break;
      case Kind::Rock: w = 90, h = 60; c0 = c.Jitter(Rgb::Hex(0x9aa0ae), 10, 0.06); break;
      case Kind::GrassTuft: w = 70, h = 55; c0 = c.Jitter(Rgb::Hex(0x5fbf4a), 10, 0.05); break;
      default: break;
    }
    w *= s, h *= s;
    c.Scatter(k, Box{10, y - h, Composer::W - 10, y + 4}, w, h, c0, c1, c2, c.rng.Int(0, 1), spares && i % 4 == 0);
  }
}

Scene Park(Composer& c, TimeOfDay tod) {
  const double horizon = c.rng.Uniform(0.42, 0.62) * Composer::H;
  const SkyLook sky = Sky(tod, c);
  c.Fixed(Kind::Sky, 0, 0, Composer::W, horizon + 40, sky.top, sky.bottom, sky.glow, sky.variant);
  SkyDressing(c, sky, tod, horizon);
  c.Fixed(Kind::Mountains, -40, horizon - 230, Composer::W + 80, 240, c.Jitter(Rgb::Hex(0x8d9fd6), 12), Rgb::Hex(0xb3b8e6), Rgb::Hex(0xffffff), c.rng.Int(0, 2));
  const Rgb grass = c.Jitter(tod == TimeOfDay::Sunset ? Rgb::Hex(0x8fbf5a) : Rgb::Hex(0x7ccf6a), 10);
  c.Fixed(Kind::Hills, 0, horizon - 70, Composer::W, Composer::H - horizon + 70, grass.Lighter(0.1), grass.Darker(0.05));
  // Blossom trees stand behind the meadow.
  const int trees = c.rng.Int(2, 3);
  for (int i = 0; i < trees; ++i) {
    const double tw = c.rng.Uniform(340, 460), th = tw * 1.05;
    const double x = (i + 0.5) / trees * Composer::W - tw / 2 + c.rng.Bell() * 60;
    const double bottom = horizon + c.rng.Uniform(30, 90);
    c.Fixed(Kind::BlossomTree, x, bottom - th, tw, th, c.Jitter(Rgb::Hex(0xffb7cf), 8), Rgb::Hex(0x7a4a3a), Rgb::Hex(0xffe0ea), 0);
    c.Reserve(Box::Of(x + tw * 0.1, bottom - th, tw * 0.8, th * 0.5));
    // Blossoms in the canopy: small, bright, easy to change.
    for (int k = 0; k < 3; ++k) {
      const double s = c.rng.Uniform(44, 60) * c.Small() + 8;
      c.Scatter(Kind::Blossom, Box::Of(x + tw * 0.12, bottom - th * 0.98, tw * 0.76, th * 0.42), s, s, c.Jitter(Rgb::Hex(0xff8fb5), 8),
                Rgb::Hex(0xffe14d), {}, 0, k == 2, Anchor::Centre, 10, 60);
    }
  }
  c.Fixed(Kind::Ground, 0, horizon + 60, Composer::W, Composer::H - horizon - 60, grass, grass.Darker(0.12));
  const int firstGround = int(c.scene.items.size());
  if (c.rng.Chance(0.7)) {
    const double bw = c.rng.Uniform(230, 290), bh = bw * 0.42, by = horizon + c.rng.Uniform(120, 170);
    c.Scatter(Kind::Bench, Box{60, by - bh, Composer::W - 60, by}, bw, bh, c.Jitter(Rgb::Hex(0xb57946), 8));
  }
  if (c.rng.Chance(0.7)) {
    const double lw = 90, lh = 170, ly = horizon + c.rng.Uniform(110, 180);
    c.Scatter(Kind::StoneLantern, Box{40, ly - lh, Composer::W - 40, ly}, lw, lh, Rgb::Hex(0xa6a9b5));
  }
  const int people = c.rng.Int(1, 2);
  for (int i = 0; i < people; ++i) {
    const double h = c.rng.Uniform(380, 450) * (people == 2 ? 0.92 : 1.0);
    const double cx = people == 1 ? c.rng.Uniform(0.3, 0.7) * Composer::W : (i == 0 ? c.rng.Uniform(0.2, 0.35) : c.rng.Uniform(0.62, 0.8)) * Composer::W;
    AddCharacter(c, cx, Composer::H - c.rng.Uniform(20, 50), h, PICK(kClothes));
  }
  GroundScatter(c, horizon + 110, Composer::H - 10, horizon, 16 + int(8 * c.t), true);
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(55, 75) * c.Small();
    c.Scatter(Kind::Butterfly, Box{20, horizon - 40, Composer::W - 20, Composer::H - 100}, s, s * 0.8, PICK(kBright), Rgb::Hex(0xffffff), {}, 0, i == 2, Anchor::Centre);
  }
  if (c.rng.Chance(0.5)) {
    const double s = c.rng.Uniform(110, 140);
    c.Scatter(Kind::Cat, Box{40, Composer::H - 260, Composer::W - 40, Composer::H - 10}, s * 0.8, s, c.Jitter(Rgb::Hex(0xf2a65a), 10), Rgb::Hex(0xfff3e0));
  }
  c.SortByDepth(firstGround);
  c.Fixed(Kind::PetalRain, 0, 0, Composer::W, Composer::H, Rgb::Hex(0xffc2d6), {}, {}, c.rng.Int(0, 2));
  return c.scene;
}

Scene Seaside(Composer& c, TimeOfDay tod) {
  const double horizon = c.rng.Uniform(0.34, 0.52) * Composer::H;
  const SkyLook sky = Sky(tod, c);
  c.Fixed(Kind::Sky, 0, 0, Composer::W, horizon + 10, sky.top, sky.bottom, sky.glow, sky.variant);
  SkyDressing(c, sky, tod, horizon);
  const double shore = horizon + c.rng.Uniform(0.2, 0.26) * Composer::H;
  const Rgb seaTop = tod == TimeOfDay::Sunset ? Rgb::Hex(0x6a5fb0) : c.Jitter(Rgb::Hex(0x2f8fd8), 8);
  c.Fixed(Kind::Sea, 0, horizon, Composer::W, shore - horizon + 30, seaTop, c.Jitter(Rgb::Hex(0x5fd0e0), 8), Rgb::Hex(0xffd79a),
          tod == TimeOfDay::Sunset ? 1 : 0);
  if (c.rng.Chance(0.6)) {
    const double lx = c.rng.Chance(0.5) ? c.rng.Uniform(40, 200) : c.rng.Uniform(1000, 1150);
    c.Fixed(Kind::Rock, lx - 40, horizon - 10, 200, 60, Rgb::Hex(0x7d7f92));
    c.Object(Kind::Lighthouse, lx + 10, horizon - 190, 80, 200, c.Jitter(Rgb::Hex(0xe23d3d), 8));
  }
  for (int i = 0; i < 3; ++i) {
    const double bw = c.rng.Uniform(110, 150) * c.Small();
    c.Scatter(Kind::Boat, Box{40, horizon - bw * 0.8, Composer::W - 40, shore - 20}, bw, bw * 0.9, PICK(kBright), Rgb::Hex(0x8a5a3c), {}, 0, i == 2);
  }
  c.Fixed(Kind::Ground, 0, shore, Composer::W, Composer::H - shore, Rgb::Hex(0xf7e3b0), Rgb::Hex(0xe9c98a), {}, 1);
  const int firstGround = int(c.scene.items.size());
  if (c.rng.Chance(0.8)) {
    const double pw = c.rng.Uniform(230, 290);
    c.Scatter(Kind::Parasol, Box{40, shore - 60, Composer::W - 40, Composer::H - 200}, pw, pw * 1.05, PICK(kBright));
  }
  const int people = c.rng.Int(1, 2);
  for (int i = 0; i < people; ++i) {
    const double h = c.rng.Uniform(370, 440);
    const double cx = (people == 1 ? c.rng.Uniform(0.35, 0.65) : (i == 0 ? c.rng.Uniform(0.2, 0.35) : c.rng.Uniform(0.62, 0.8))) * Composer::W;
    AddCharacter(c, cx, Composer::H - c.rng.Uniform(15, 45), h, PICK(kClothes));
  }
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(80, 110) * c.Small();
    c.Scatter(Kind::BeachBall, Box{30, shore + 40, Composer::W - 30, Composer::H - 10}, s, s, PICK(kBright), PICK(kBright), {}, 0, i == 2, Anchor::Bottom);
  }
  for (int i = 0; i < 13 + int(6 * c.t); ++i) {
    const double y = c.rng.Uniform(shore + 50, Composer::H - 10);
    const double s = c.rng.Uniform(60, 85) * Composer::Depth(y, horizon) * c.Small();
    const int pick = c.rng.Int(0, 2);
    if (pick == 0)
      c.Scatter(Kind::Shell, Box{20, y - s, Composer::W - 20, y}, s, s * 0.85, c.Jitter(Rgb::Hex(0xffb3a7), 15, 0.05), {}, {}, 0, i % 4 == 1);
    else if (pick == 1)
      c.Scatter(Kind::Star, Box{20, y - s, Composer::W - 20, y}, s, s, c.Jitter(Rgb::Hex(0xff8a4a), 10), {}, {}, 0, i % 4 == 1, Anchor::Centre);
    else
      c.Scatter(Kind::Rock, Box{20, y - s * 0.6, Composer::W - 20, y}, s * 1.1, s * 0.65, c.Jitter(Rgb::Hex(0xb7a99a), 10, 0.05), {}, {}, 0, i % 4 == 1);
  }
  c.SortByDepth(firstGround);
  return c.scene;
}

Scene Festival(Composer& c) {
  const double horizon = c.rng.Uniform(0.44, 0.62) * Composer::H;
  const SkyLook sky = Sky(TimeOfDay::Night, c);
  c.Fixed(Kind::Sky, 0, 0, Composer::W, horizon + 40, sky.top, sky.bottom, {}, 2);
  c.Fixed(Kind::StarField, 0, 0, Composer::W, horizon, Rgb::Hex(0xfff6c8), {}, {}, 0);
  const Box skyBox{30, 30, Composer::W - 30, horizon - 120};
  c.Scatter(Kind::Moon, skyBox, 140, 140, Rgb::Hex(0xfff2b3), {}, {}, 0, false, Anchor::Centre, 40);
  for (int i = 0; i < 4; ++i) {
    const double s = c.rng.Uniform(150, 220) * (0.8 + 0.2 * c.Small());
    c.Scatter(Kind::Firework, skyBox, s, s, PICK(kBright).Lighter(0.2), {}, {}, 0, i == 3, Anchor::Centre, 20);
  }
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(38, 52) * c.Small() + 10;
    c.Scatter(Kind::Star, skyBox, s, s, Rgb::Hex(0xffe680), {}, {}, 1, i == 2, Anchor::Centre, 20);
  }
  c.Fixed(Kind::Skyline, 0, horizon - 130, Composer::W, 140, Rgb::Hex(0x1d1b45), Rgb::Hex(0x2b2660), Rgb::Hex(0xffd36b));
  c.Fixed(Kind::Ground, 0, horizon, Composer::W, Composer::H - horizon, Rgb::Hex(0x3d3566), Rgb::Hex(0x2a2448), {}, 1);
  const int firstGround = int(c.scene.items.size());
  // Stalls in a row at the back.
  const int stalls = c.rng.Int(2, 3);
  for (int i = 0; i < stalls; ++i) {
    const double sw = c.rng.Uniform(260, 320), sh = sw * 0.95;
    const double x = (i + 0.5) / stalls * Composer::W - sw / 2 + c.rng.Bell() * 40;
    c.Object(Kind::Stall, x, horizon + 60 - sh, sw, sh, PICK(kBright), c.Jitter(Rgb::Hex(0xb07a4f), 8))
        ;
    c.scene.items.back().mirrored = c.rng.Chance(0.5);
  }
  c.Fixed(Kind::LanternString, 0, 10, Composer::W, 150, Rgb::Hex(0xff5a5a), Rgb::Hex(0xfff0c0));
  c.scene.AddFooting(kSky, Box{0, horizon - 60, Composer::W, horizon + 170});  // strung from the stall roofs
  for (int i = 0; i < 5; ++i) {
    const double s = c.rng.Uniform(70, 95) * c.Small();
    c.Scatter(Kind::PaperLantern, Box{20, horizon - 40, Composer::W - 20, horizon + 160}, s * 0.8, s, c.Jitter(Rgb::Hex(0xff4d4d), 14), {}, {}, 0, i == 4, Anchor::Centre, 12);
  }
  const int people = c.rng.Int(1, 2);
  for (int i = 0; i < people; ++i) {
    const double h = c.rng.Uniform(380, 440);
    const double cx = (people == 1 ? c.rng.Uniform(0.3, 0.7) : (i == 0 ? c.rng.Uniform(0.2, 0.35) : c.rng.Uniform(0.62, 0.8))) * Composer::W;
    AddCharacter(c, cx, Composer::H - c.rng.Uniform(15, 40), h, PICK(kClothes));
  }
  for (int i = 0; i < 7 + int(5 * c.t); ++i) {
    const double y = c.rng.Uniform(horizon + 120, Composer::H - 10);
    const double s = c.rng.Uniform(70, 95) * Composer::Depth(y, horizon) * c.Small();
    switch (c.rng.Int(0, 3)) {
      case 0: c.Scatter(Kind::Balloon, Box{20, y - s * 1.5, Composer::W - 20, y}, s * 0.75, s * 1.5, PICK(kBright), {}, {}, 0, i % 4 == 2); break;
      case 1: c.Scatter(Kind::Fish, Box{20, y - s * 0.6, Composer::W - 20, y}, s, s * 0.6, c.Jitter(Rgb::Hex(0xff7a3d), 10), Rgb::Hex(0xffd0a0), {}, 0, i % 4 == 2); break;
      case 2: c.Scatter(Kind::Onigiri, Box{20, y - s * 0.8, Composer::W - 20, y}, s * 0.9, s * 0.8, Rgb::Hex(0xfbfbf5), {}, {}, 0, i % 4 == 2); break;
      default: c.Scatter(Kind::PaperLantern, Box{20, y - s, Composer::W - 20, y}, s * 0.8, s, PICK(kBright), {}, {}, 0, i % 4 == 2); break;
    }
  }
  c.SortByDepth(firstGround);
  return c.scene;
}

Scene Countryside(Composer& c, TimeOfDay tod) {
  const double horizon = c.rng.Uniform(0.4, 0.56) * Composer::H;
  const SkyLook sky = Sky(tod, c);
  c.Fixed(Kind::Sky, 0, 0, Composer::W, horizon + 40, sky.top, sky.bottom, sky.glow, sky.variant);
  SkyDressing(c, sky, tod, horizon);
  if (c.rng.Chance(0.6)) {
    const double s = c.rng.Uniform(110, 140);
    c.Scatter(Kind::Kite, Box{40, 40, Composer::W - 40, horizon - 80}, s * 0.8, s * 1.4, PICK(kBright), PICK(kBright));
  }
  c.Fixed(Kind::Mountains, -40, horizon - 180, Composer::W + 80, 190, c.Jitter(Rgb::Hex(0x7fa0c8), 10), Rgb::Hex(0xa8c0d8), Rgb::Hex(0x000000), c.rng.Int(0, 2));
  const Rgb grass = c.Jitter(Rgb::Hex(0x92cf5c), 10);
  c.Fixed(Kind::Hills, 0, horizon - 40, Composer::W, 220, grass.Lighter(0.05), grass.Darker(0.08));
  // Things on the far hill.
  const int farStart = int(c.scene.items.size());
  c.Scatter(Kind::Windmill, Box{40, horizon - 230, Composer::W - 40, horizon + 30}, 160, 240, Rgb::Hex(0xf4efe6), c.Jitter(Rgb::Hex(0xc96b4b), 10));
  for (int i = 0; i < 2; ++i) {
    const double hw = c.rng.Uniform(180, 230);
    c.Scatter(Kind::House, Box{30, horizon - hw * 0.6, Composer::W - 30, horizon + 60}, hw, hw * 0.78, PICK(kBright).Darker(0.1), Rgb::Hex(0xf6ecd9));
  }
  for (int i = 0; i < 4; ++i) {
    const double tw = c.rng.Uniform(110, 160);
    c.Scatter(Kind::PineTree, Box{10, horizon - tw * 1.2, Composer::W - 10, horizon + 70}, tw * 0.7, tw * 1.3, c.Jitter(Rgb::Hex(0x2f8f5b), 8), Rgb::Hex(0x7a4a3a), {}, 0, i == 3);
  }
  c.SortByDepth(farStart);
  const double fieldTop = horizon + 130;
  c.Fixed(Kind::Ground, 0, fieldTop, Composer::W, Composer::H - fieldTop, grass.Darker(0.02), grass.Darker(0.15));
  const int firstGround = int(c.scene.items.size());
  c.Fixed(Kind::Fence, 0, fieldTop - 40, Composer::W, 80, Rgb::Hex(0xf5efe2));
  if (c.rng.Chance(0.6))
    c.Scatter(Kind::Signpost, Box{30, fieldTop - 140, Composer::W - 30, fieldTop + 90}, 130, 190, c.Jitter(Rgb::Hex(0x3d7fd9), 20));
  // A row of sunflowers.
  const int sunflowers = c.rng.Int(4, 7);
  for (int i = 0; i < sunflowers; ++i) {
    const double h = c.rng.Uniform(200, 260) * c.Small();
    c.Scatter(Kind::Sunflower, Box{20, fieldTop + 60 - h, Composer::W - 20, fieldTop + 150}, h * 0.45, h, Rgb::Hex(0xffc928), Rgb::Hex(0x7a4a22), Rgb::Hex(0x3f9e4d), 0, i == sunflowers - 1, Anchor::Bottom, 8);
  }
  AddCharacter(c, c.rng.Uniform(0.3, 0.7) * Composer::W, Composer::H - c.rng.Uniform(20, 50), c.rng.Uniform(380, 450), PICK(kClothes));
  GroundScatter(c, fieldTop + 140, Composer::H - 10, horizon, 12 + int(8 * c.t), true);
  if (c.rng.Chance(0.6)) {
    const double s = c.rng.Uniform(110, 140);
    c.Scatter(Kind::Dog, Box{40, Composer::H - 260, Composer::W - 40, Composer::H - 10}, s, s * 0.9, c.Jitter(Rgb::Hex(0xe0b07a), 10), Rgb::Hex(0x8a5a3a));
  }
  for (int i = 0; i < 3; ++i) {
    const double s = c.rng.Uniform(55, 75) * c.Small();
    c.Scatter(Kind::Butterfly, Box{20, fieldTop, Composer::W - 20, Composer::H - 80}, s, s * 0.8, PICK(kBright), Rgb::Hex(0xffffff), {}, 0, i == 2, Anchor::Centre);
  }
  c.SortByDepth(firstGround);
  return c.scene;
}

Scene Shrine(Composer& c, TimeOfDay tod) {
  const double horizon = c.rng.Uniform(0.46, 0.6) * Composer::H;
  const SkyLook sky = Sky(tod, c);
  c.Fixed(Kind::Sky, 0, 0, Composer::W, horizon + 40, sky.top, sky.bottom, sky.glow, sky.variant);
  SkyDressing(c, sky, tod, horizon);
  const bool autumn = c.rng.Chance(0.5);
  const Rgb leaves = autumn ? c.Jitter(Rgb::Hex(0xf08a3c), 14) : c.Jitter(Rgb::Hex(0x57b86a), 10);
  c.Fixed(Kind::Hills, 0, horizon - 60, Composer::W, 200, leaves.Mix(Rgb::Hex(0x8a9ad0), 0.5), leaves.Mix(Rgb::Hex(0x6a7ab0), 0.5));
  // Trees framing the gate.
  for (int s = 0; s < 2; ++s) {
    const double tw = c.rng.Uniform(300, 380), th = tw * 1.25;
    const double x = s == 0 ? c.rng.Uniform(-120, -20) : Composer::W - tw + c.rng.Uniform(20, 120);
    const int tr = c.Fixed(Kind::Tree, x, horizon + 80 - th, tw, th, leaves, Rgb::Hex(0x6a4434), {}, 0);
    c.scene.items[tr].mirrored = s == 1;
  }
  const double gw = c.rng.Uniform(520, 620), gh = gw * 0.8;
  const double gx = Composer::W / 2 - gw / 2 + c.rng.Bell() * 60;
  c.Fixed(Kind::Torii, gx, horizon + 70 - gh, gw, gh, c.Jitter(Rgb::Hex(0xe0452f), 6));
  c.Reserve(Box::Of(gx, horizon + 70 - gh, gw, gh * 0.25));
  c.Fixed(Kind::Ground, 0, horizon + 50, Composer::W, Composer::H - horizon - 50, Rgb::Hex(0xd8c8a8), Rgb::Hex(0xbfa880), {}, 1);
  const int firstGround = int(c.scene.items.size());
  for (int s = 0; s < 2; ++s) {
    const double lw = c.rng.Uniform(100, 120), lh = lw * 1.9;
    const double x = s == 0 ? gx - lw * 0.6 : gx + gw - lw * 0.4;
    if (c.IsFree(Box::Of(x, horizon + 160 - lh, lw, lh), 10)) c.Object(Kind::StoneLantern, x, horizon + 160 - lh, lw, lh, Rgb::Hex(0xa6a9b5));
  }
  c.scene.AddFooting(kSky, Box{gx, horizon - gh * 0.65, gx + gw, horizon + 45});  // hung from the gate's beam
  for (int i = 0; i < 6; ++i) {
    const double s = c.rng.Uniform(70, 90) * c.Small();
    c.Scatter(Kind::PaperLantern, Box{gx + gw * 0.15, horizon - gh * 0.6, gx + gw * 0.85, horizon + 40}, s * 0.8, s, c.Jitter(Rgb::Hex(0xfff2d0), 8), {}, {}, 0, i == 3, Anchor::Centre, 10);
  }
  AddCharacter(c, c.rng.Uniform(0.3, 0.7) * Composer::W, Composer::H - c.rng.Uniform(20, 50), c.rng.Uniform(390, 450), PICK(kClothes));
  if (c.rng.Chance(0.7)) {
    const double s = c.rng.Uniform(110, 140);
    c.Scatter(Kind::Cat, Box{40, Composer::H - 300, Composer::W - 40, Composer::H - 10}, s * 0.8, s, c.Jitter(c.rng.Chance(0.5) ? Rgb::Hex(0x3a3a48) : Rgb::Hex(0xf2a65a), 6), Rgb::Hex(0xfff3e0));
  }
  for (int i = 0; i < 16 + int(8 * c.t); ++i) {
    const double y = c.rng.Uniform(horizon + 140, Composer::H - 10);
    const double s = c.rng.Uniform(60, 90) * Composer::Depth(y, horizon) * c.Small();
    switch (c.rng.Int(0, 3)) {
      case 0: c.Scatter(Kind::Rock, Box{20, y - s * 0.6, Composer::W - 20, y}, s * 1.2, s * 0.7, c.Jitter(Rgb::Hex(0x9aa0ae), 8, 0.05), {}, {}, 0, i % 4 == 3); break;
      case 1: c.Scatter(Kind::Mushroom, Box{20, y - s, Composer::W - 20, y}, s, s, c.Jitter(Rgb::Hex(0xe84a4a), 8), {}, {}, 0, i % 4 == 3); break;
      case 2: c.Scatter(Kind::Bush, Box{20, y - s, Composer::W - 20, y}, s * 1.4, s, leaves.Darker(0.1), Rgb::Hex(0xfff0f0), {}, c.rng.Int(0, 1), i % 4 == 3); break;
      default: c.Scatter(Kind::GrassTuft, Box{20, y - s * 0.7, Composer::W - 20, y}, s, s * 0.7, leaves.Mix(Rgb::Hex(0x5fbf4a), 0.6), {}, {}, 0, i % 4 == 3); break;
    }
  }
  c.SortByDepth(firstGround);
  if (autumn) c.Fixed(Kind::PetalRain, 0, 0, Composer::W, Composer::H, Rgb::Hex(0xf5a04a), {}, {}, 0);
  return c.scene;
}

}  // namespace

std::vector<SceneKind> ClassicAnimeKinds() {
  // The time of day varies on top of each place.
  static constexpr TimeOfDay kTimes[] = {TimeOfDay::Day, TimeOfDay::Day, TimeOfDay::Morning, TimeOfDay::Sunset, TimeOfDay::Dusk};
  return {
      // These places keep one season: blossom time, or high summer.
      {"blossom_park", 10, [](Composer& c) { c.scene.look.season = Season::Spring; Park(c, c.rng.Pick(kTimes)); }},
      {"beach", 9, [](Composer& c) {
         c.scene.look.season = Season::Summer;
         const TimeOfDay t = c.rng.Pick(kTimes);
         Seaside(c, t == TimeOfDay::Dusk ? TimeOfDay::Sunset : t);
       }},
      {"night_festival", 10, [](Composer& c) { Festival(c); }},
      {"countryside", 6, [](Composer& c) { Countryside(c, c.rng.Pick(kTimes)); }},
      {"shrine", 8, [](Composer& c) { Shrine(c, c.rng.Pick(kTimes)); }},
  };
}

}  // namespace levelgen
