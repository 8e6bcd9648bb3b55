// Streets and gardens: buildings, vehicles, street furniture, garden things, people.
#include "item_draw.h"

namespace levelgen {

namespace {
const Rgb kInk{0.18, 0.15, 0.14};
const Rgb kWhite{0.97, 0.96, 0.94};
const Rgb kMetal = Rgb::Hex(0xb9c0c8);
const Rgb kGlass = Rgb::Hex(0x9fc9e6);
}  // namespace

void DrawBuilding(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, 0, h * 0.04, w, h * 0.96); }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, -1.5, 0, w + 3, h * 0.05); }, it.c[0].Darker(0.2));
  // Ground floor: a door on the right third.
  const double doorW = std::min(90.0, w * 0.28), doorH = std::min(170.0, h * 0.3);
  const double dx = w * 0.68 - doorW / 2;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, dx - 6, h - doorH - 6, doorW + 12, doorH + 6, 6); }, it.c[1]);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, dx, h - doorH, doorW, doorH, 4); }, it.c[2]);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, dx + doorW * 0.2, h - doorH * 0.85, doorW * 0.6, doorH * 0.3); }, kGlass, 0.8);
  p.Flat([&](cairo_t* c) { path::Circle(c, dx + doorW * 0.8, h - doorH * 0.45, 4); }, Rgb::Hex(0xe0b040));
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h * 0.6, w, 6); }, it.c[0].Darker(0.15));
}

void DrawAwning(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const int n = std::max(4, int(w / 40));
  auto shape = [&](cairo_t* c) {
    cairo_move_to(c, 0, h * 0.05);
    cairo_line_to(c, w, h * 0.05);
    cairo_line_to(c, w, h * 0.6);
    for (int i = n - 1; i >= 0; --i) cairo_arc(c, w * (i + 0.5) / n, h * 0.6, w / n / 2, 0, M_PI);
    cairo_close_path(c);
  };
  p.Solid(shape, it.c[0], kCastShadow);
  cairo_save(p.Cr());
  shape(p.Cr());
  cairo_clip(p.Cr());
  for (int i = 0; i < n; i += 2) p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * i / n, 0, w / n, h); }, kWhite, 0.9);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, 0, w, h * 0.18); }, kInk, 0.12);
  cairo_restore(p.Cr());
  // A hanging sign on the right.
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.82, h * 0.7); cairo_line_to(c, w * 0.82, h * 0.78); cairo_move_to(c, w * 0.94, h * 0.7); cairo_line_to(c, w * 0.94, h * 0.78); }, kInk, 1.5);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.78, h * 0.78, w * 0.2, h * 0.2, 4); }, it.c[1]);
}

void DrawCar(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  // Facing right: bonnet on the right.
  auto body = [&](cairo_t* c) {
    cairo_move_to(c, w * 0.03, h * 0.78);
    cairo_line_to(c, w * 0.03, h * 0.5);
    cairo_curve_to(c, w * 0.04, h * 0.42, w * 0.12, h * 0.42, w * 0.2, h * 0.4);
    cairo_line_to(c, w * 0.3, h * 0.12);
    cairo_curve_to(c, w * 0.32, h * 0.06, w * 0.36, h * 0.05, w * 0.42, h * 0.05);
    cairo_line_to(c, w * 0.62, h * 0.05);
    cairo_curve_to(c, w * 0.68, h * 0.05, w * 0.7, h * 0.08, w * 0.74, h * 0.14);
    cairo_line_to(c, w * 0.82, h * 0.38);
    cairo_curve_to(c, w * 0.92, h * 0.4, w * 0.97, h * 0.45, w * 0.98, h * 0.55);
    cairo_line_to(c, w * 0.98, h * 0.78);
    cairo_close_path(c);
  };
  p.Solid(body, it.c[0], kCastShadow | kGloss);
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.25, h * 0.4, w * 0.33, h * 0.13, w * 0.48, h * 0.13, w * 0.48, h * 0.4}); }, kGlass);
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.52, h * 0.4, w * 0.52, h * 0.13, w * 0.66, h * 0.13, w * 0.76, h * 0.4}); }, kGlass);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * 0.03, h * 0.55, w * 0.95, h * 0.04); }, it.c[0].Darker(0.25), 0.6);
  p.Flat([&](cairo_t* c) { path::RoundRect(c, w * 0.92, h * 0.46, w * 0.06, h * 0.07, 3); }, Rgb::Hex(0xfff3b0));
  p.Flat([&](cairo_t* c) { path::RoundRect(c, w * 0.03, h * 0.46, w * 0.03, h * 0.07, 2); }, Rgb::Hex(0xe53935));
  for (double x : {0.22, 0.78}) {
    p.Solid([&](cairo_t* c) { path::Circle(c, w * x, h * 0.78, h * 0.2); }, kInk.Lighter(0.05), kNoShade);
    p.Flat([&](cairo_t* c) { path::Circle(c, w * x, h * 0.78, h * 0.1); }, kMetal);
  }
}

void DrawBicycle(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, r = std::min(h * 0.3, w * 0.2);
  const double bx = r + 3, fx = w - r - 3, wy = h - r - 3;
  for (double x : {bx, fx}) {
    p.Stroke([&](cairo_t* c) { path::Circle(c, x, wy, r); }, kInk, 4);
    p.Stroke([&](cairo_t* c) { path::Circle(c, x, wy, r * 0.15); }, kMetal.Darker(0.2), 2);
  }
  const double px = w * 0.45, seatX = w * 0.38, seatY = h * 0.28, barX = w * 0.7, barY = h * 0.22;
  p.Stroke([&](cairo_t* c) {
    cairo_move_to(c, bx, wy); cairo_line_to(c, px, wy); cairo_line_to(c, seatX, seatY);
    cairo_line_to(c, bx, wy);
    cairo_move_to(c, px, wy); cairo_line_to(c, barX - w * 0.02, seatY + h * 0.04); cairo_line_to(c, seatX, seatY);
    cairo_move_to(c, fx, wy); cairo_line_to(c, barX, barY);
  }, it.c[0], std::max(3.5, h * 0.045));
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, barX, barY); cairo_line_to(c, barX - w * 0.08, barY - h * 0.03); }, kInk, 3);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, seatX - w * 0.07, seatY - h * 0.05, w * 0.12, h * 0.05, 3); }, kInk);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, fx - w * 0.08, barY + h * 0.02, w * 0.13, h * 0.14, 3); }, it.c[1]);
}

void DrawStreetLamp(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.2, h * 0.94, w * 0.22, h * 0.06, 3); }, it.c[0], kCastShadow);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.31, h * 0.95); cairo_line_to(c, w * 0.31, h * 0.12); cairo_curve_to(c, w * 0.31, h * 0.02, w * 0.6, h * 0.02, w * 0.7, h * 0.1); }, it.c[0], std::max(4.0, w * 0.07));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.56, h * 0.1, w * 0.84, h * 0.1, w * 0.92, h * 0.17, w * 0.48, h * 0.17}); }, it.c[0]);
  p.Flat([&](cairo_t* c) { path::Ellipse(c, w * 0.7, h * 0.18, w * 0.16, h * 0.015); }, Rgb::Hex(0xfff1b8));
}

void DrawTrafficSign(Painter& p, const Item& it) {
  const double w = it.w, h = it.h, r = std::min(w * 0.42, h * 0.3);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.46, r, w * 0.08, h - r); }, kMetal.Darker(0.1), kCastShadow);
  p.Solid([&](cairo_t* c) { path::Circle(c, w / 2, r + 2, r); }, kWhite, kCastShadow);
  p.Flat([&](cairo_t* c) { path::Circle(c, w / 2, r + 2, r * 0.85); }, it.c[0]);
  p.Flat([&](cairo_t* c) { path::Polygon(c, {w * 0.28, r - r * 0.12, w * 0.58, r - r * 0.12, w * 0.58, r - r * 0.35, w * 0.78, r + 2, w * 0.58, r + r * 0.4, w * 0.58, r + r * 0.16, w * 0.28, r + r * 0.16}); }, kWhite);
}

void DrawBin(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.12, h * 0.2, w * 0.88, h * 0.2, w * 0.8, h, w * 0.2, h}); }, it.c[0], kCastShadow);
  for (int i = 1; i < 4; ++i) p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * (0.15 + i * 0.17), h * 0.3, w * 0.04, h * 0.6); }, it.c[0].Darker(0.2), 0.7);
  // lid tipped open to the right
  cairo_save(p.Cr());
  cairo_translate(p.Cr(), w * 0.88, h * 0.2);
  cairo_rotate(p.Cr(), std::asin(std::min(0.34, h * 0.08 / (w * 0.82))));  // open, but inside the box
  p.Solid([&](cairo_t* c) { path::RoundRect(c, -w * 0.82, -h * 0.1, w * 0.84, h * 0.1, 4); }, it.c[0].Darker(0.1));
  cairo_restore(p.Cr());
}

void DrawHydrant(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.15, h * 0.9, w * 0.7, h * 0.1, 3); }, it.c[0].Darker(0.2), kCastShadow);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.25, h * 0.3, w * 0.5, h * 0.62, 6); }, it.c[0], kCastShadow | kGloss);
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.2, h * 0.32); cairo_curve_to(c, w * 0.2, h * 0.05, w * 0.8, h * 0.05, w * 0.8, h * 0.32); cairo_close_path(c); }, it.c[0].Darker(0.08));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.0, h * 0.45, w * 0.28, h * 0.14, 3); }, it.c[0].Darker(0.1));
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.8, h * 0.52, w * 0.12); }, kMetal);
}

void DrawMailbox(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.42, h * 0.45, w * 0.14, h * 0.55); }, Rgb::Hex(0x8d6e63), kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.08, h * 0.48); cairo_line_to(c, w * 0.08, h * 0.2); cairo_curve_to(c, w * 0.08, h * 0.04, w * 0.88, h * 0.04, w * 0.88, h * 0.2); cairo_line_to(c, w * 0.88, h * 0.48); cairo_close_path(c); }, it.c[0], kCastShadow | kGloss);
  // flag up on the right
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.9, h * 0.1, w * 0.05, h * 0.3); path::Polygon(c, {w * 0.9, h * 0.06, w * 1.0, h * 0.06, w * 1.0, h * 0.16, w * 0.9, h * 0.16}); }, Rgb::Hex(0xe53935));
}

void DrawBirdhouse(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.44, h * 0.55, w * 0.12, h * 0.45); }, Rgb::Hex(0x8d6e63), kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.15, h * 0.2, w * 0.7, h * 0.38); }, it.c[0], kCastShadow);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.05, h * 0.24, w * 0.5, h * 0.02, w * 0.95, h * 0.24}); }, it.c[1]);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.36, h * 0.36, w * 0.09); }, kInk);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.36, h * 0.48); cairo_line_to(c, w * 0.2, h * 0.48); }, kInk, 3);
}

void DrawGnome(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.82, h * 0.35); cairo_line_to(c, w * 0.82, h * 0.98); }, Rgb::Hex(0x8d6e63), 3.5);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.72, h * 0.82, w * 0.92, h * 0.82, w * 0.88, h * 0.98, w * 0.76, h * 0.98}); }, kMetal);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.2, h * 0.5, w * 0.56, h * 0.5, 10); }, Rgb::Hex(0x3f7fd9), kCastShadow);
  p.Solid([&](cairo_t* c) { path::Circle(c, w * 0.48, h * 0.42, w * 0.16); }, Rgb::Hex(0xffd7c0));
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.26, h * 0.42); cairo_curve_to(c, w * 0.3, h * 0.75, w * 0.66, h * 0.75, w * 0.7, h * 0.42); cairo_curve_to(c, w * 0.6, h * 0.5, w * 0.36, h * 0.5, w * 0.26, h * 0.42); cairo_close_path(c); }, kWhite);
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.24, h * 0.36); cairo_curve_to(c, w * 0.3, h * 0.15, w * 0.4, h * 0.05, w * 0.62, h * 0.0); cairo_curve_to(c, w * 0.6, h * 0.15, w * 0.7, h * 0.25, w * 0.72, h * 0.36); cairo_close_path(c); }, it.c[0], kCastShadow);
}

void DrawWateringCan(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.65, h * 0.75, w * 0.95, h * 0.2, w * 1.0, h * 0.25, w * 0.72, h * 0.85}); }, it.c[0].Darker(0.05));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.92, h * 0.12, w * 0.08, h * 0.14, 2); }, it.c[0].Darker(0.15));
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.12, h * 0.45); cairo_curve_to(c, w * 0.12, h * 0.1, w * 0.55, h * 0.1, w * 0.55, h * 0.4); }, it.c[0].Darker(0.1), std::max(4.0, w * 0.06));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.05, h * 0.4, w * 0.62, h * 0.6, 8); }, it.c[0], kCastShadow | kGloss);
}

void DrawShed(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.06, h * 0.35, w * 0.88, h * 0.65); }, it.c[0], kCastShadow);
  for (int i = 1; i < 9; ++i) p.Flat([&](cairo_t* c) { cairo_rectangle(c, w * (0.06 + i * 0.098), h * 0.35, 2, h * 0.65); }, it.c[0].Darker(0.2), 0.6);
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.0, h * 0.38, w * 0.5, h * 0.02, w * 1.0, h * 0.38}); }, it.c[1], kCastShadow);
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.58, h * 0.5, w * 0.26, h * 0.5); }, it.c[0].Darker(0.25));
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.62, h * 0.76, 4); }, Rgb::Hex(0xe0b040));
  p.Solid([&](cairo_t* c) { cairo_rectangle(c, w * 0.16, h * 0.5, w * 0.26, h * 0.2); }, kGlass);
  p.Stroke([&](cairo_t* c) { cairo_move_to(c, w * 0.29, h * 0.5); cairo_line_to(c, w * 0.29, h * 0.7); cairo_move_to(c, w * 0.16, h * 0.6); cairo_line_to(c, w * 0.42, h * 0.6); }, kWhite, 3);
}

void DrawPlanter(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  Rng rng(it.detail);
  const int n = std::max(3, int(w / 26));
  const double slot = w / n, fr = std::min(h * 0.065, slot * 0.2), fo = std::min(h * 0.07, slot * 0.2);
  for (int i = 0; i < n; ++i) {
    const double x = w * (i + 0.5) / n, y = std::max(fr + fo + 2, h * rng.Uniform(0.12, 0.4));
    p.Stroke([&](cairo_t* c) { cairo_move_to(c, x, h * 0.55); cairo_line_to(c, x + rng.Bell() * slot * 0.15, y); }, Rgb::Hex(0x4f8a4a), 2.5);
    p.Solid([&](cairo_t* c) { path::Petal(c, x, h * 0.5, std::min(h * 0.25, slot * 0.6), std::min(w * 0.05, slot * 0.2), (i % 2 ? 0.7 : -0.7)); }, Rgb::Hex(0x5fa85a));
    p.Solid([&](cairo_t* c) { for (int k = 0; k < 5; ++k) path::Circle(c, x + std::cos(k * 1.256) * fo, y + std::sin(k * 1.256) * fo, fr); }, i == n - 1 ? it.c[1].RotateHue(60) : it.c[1]);
    p.Flat([&](cairo_t* c) { path::Circle(c, x, y, fr * 0.6); }, Rgb::Hex(0xffe082));
  }
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.0, h * 0.52, w * 1.0, h * 0.52, w * 0.94, h, w * 0.06, h}); }, it.c[0], kCastShadow);
  p.Flat([&](cairo_t* c) { cairo_rectangle(c, 0, h * 0.52, w, h * 0.07); }, it.c[0].Lighter(0.15));
}

void DrawPerson(Painter& p, const Item& it) {
  const double w = it.w, h = it.h;
  const Rgb coat = it.c[0], hair = it.c[1], skin = it.c[2];
  const Rgb trousers = it.outfit == Outfit::Summer ? Rgb::Hex(0xc8b48a) : Rgb::Hex(0x37474f);
  const bool summer = it.outfit == Outfit::Summer, winter = it.outfit == Outfit::Winter;
  // Walking to the right: back leg, then front leg.
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.4, h * 0.6, w * 0.52, h * 0.6, w * 0.38, h * 0.97, w * 0.28, h * 0.97}); }, trousers.Darker(0.15));
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.45, h * 0.6, w * 0.57, h * 0.6, w * 0.72, h * 0.96, w * 0.62, h * 0.98}); }, trousers);
  if (summer)  // shorts: bare shins
    p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.36, h * 0.8, w * 0.45, h * 0.8, w * 0.38, h * 0.96, w * 0.29, h * 0.96}); path::Polygon(c, {w * 0.54, h * 0.8, w * 0.63, h * 0.8, w * 0.71, h * 0.95, w * 0.63, h * 0.97}); }, skin, kNoShade);
  if (winter)  // boots
    p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.22, h * 0.86, w * 0.19, h * 0.13, 3); path::RoundRect(c, w * 0.6, h * 0.86, w * 0.21, h * 0.13, 3); }, Rgb::Hex(0x5a3a2a));
  else
    p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.22, h * 0.95, w * 0.18, h * 0.04, 3); path::RoundRect(c, w * 0.6, h * 0.95, w * 0.2, h * 0.04, 3); }, kInk);
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.3, h * 0.2, w * 0.36, h * 0.46, w * 0.12); }, coat, kCastShadow);
  // arm swinging forward, holding a bag
  p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.52, h * 0.24, w * 0.62, h * 0.26, w * 0.8, h * 0.48, w * 0.73, h * 0.52}); }, summer ? skin : coat.Darker(0.08));
  if (summer)  // a short sleeve
    p.Solid([&](cairo_t* c) { path::Polygon(c, {w * 0.5, h * 0.22, w * 0.63, h * 0.25, w * 0.68, h * 0.34, w * 0.57, h * 0.36}); }, coat.Darker(0.08));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.7, h * 0.5, w * 0.24, h * 0.2, 4); }, it.c[1].Mix(Rgb::Hex(0xc08040), 0.6));
  p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.42, h * 0.15, w * 0.12, h * 0.07, 3); }, skin);
  p.Solid([&](cairo_t* c) { path::Ellipse(c, w * 0.5, h * 0.1, w * 0.17, h * 0.085); }, skin);
  p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.32, h * 0.12); cairo_curve_to(c, w * 0.3, h * 0.0, w * 0.66, h * 0.0, w * 0.68, h * 0.08); cairo_curve_to(c, w * 0.58, h * 0.06, w * 0.45, h * 0.07, w * 0.38, h * 0.16); cairo_close_path(c); }, hair);
  p.Flat([&](cairo_t* c) { path::Circle(c, w * 0.6, h * 0.1, w * 0.02); }, kInk);
  if (winter) {  // scarf and woolly hat
    const Rgb wool = coat.RotateHue(160).WithLightness(0.5);
    p.Solid([&](cairo_t* c) { path::RoundRect(c, w * 0.34, h * 0.17, w * 0.3, h * 0.05, 4); path::RoundRect(c, w * 0.36, h * 0.2, w * 0.09, h * 0.13, 3); }, wool);
    p.Solid([&](cairo_t* c) { cairo_move_to(c, w * 0.32, h * 0.08); cairo_curve_to(c, w * 0.32, h * -0.02, w * 0.68, h * -0.02, w * 0.68, h * 0.08); cairo_close_path(c); }, wool.Darker(0.1));
  }
}

}  // namespace levelgen
