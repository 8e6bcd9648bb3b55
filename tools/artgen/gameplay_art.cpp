// Level-screen pieces: wrong-tap cross, hint highlight, flying marker, counter slots, the
// outlines drawn on a found difference and the timer box.
#include <cmath>

#include "art_generators.h"
#include "canvas.h"
#include "palette.h"
#include "sprite_sheet.h"

namespace {

const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kFound = Hex(0x2FD27A);  // a found difference: bright and friendly, never red

// Four-pointed sparkle.
void Sparkle(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx, cy - r);
  cairo_curve_to(cr, cx + r * 0.12, cy - r * 0.12, cx + r * 0.12, cy - r * 0.12, cx + r, cy);
  cairo_curve_to(cr, cx + r * 0.12, cy + r * 0.12, cx + r * 0.12, cy + r * 0.12, cx, cy + r);
  cairo_curve_to(cr, cx - r * 0.12, cy + r * 0.12, cx - r * 0.12, cy + r * 0.12, cx - r, cy);
  cairo_curve_to(cr, cx - r * 0.12, cy - r * 0.12, cx - r * 0.12, cy - r * 0.12, cx, cy - r);
  cairo_close_path(cr);
}

bool Cross(SpriteSheet& sheet) {
  Canvas c(128, 128);
  c.WithShadow(
      [](cairo_t* cr) {
        cairo_move_to(cr, 34, 34); cairo_line_to(cr, 94, 94);
        cairo_move_to(cr, 94, 34); cairo_line_to(cr, 34, 94);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 34);
        SetColor(cr, kWhite);
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 20);
        SetColor(cr, palette::kRed);
        cairo_stroke(cr);
      },
      8, 0, 3, palette::Shadow(0.35));
  return sheet.Add("cross_marker", c);
}

bool HintRing(SpriteSheet& sheet) {
  Canvas c(200, 200);
  cairo_t* cr = c.cr();
  c.Glow([](cairo_t* g) {
    Circle(g, 100, 100, 66);
    cairo_set_line_width(g, 22);
    cairo_stroke(g);
  }, 20, Hex(0xFFD45A, 0.95));
  Circle(cr, 100, 100, 62);
  SetColor(cr, kWhite.WithAlpha(0.14));
  cairo_fill(cr);
  Circle(cr, 100, 100, 66);
  cairo_set_line_width(cr, 10);
  SetColor(cr, kWhite);
  cairo_stroke(cr);
  Sparkle(cr, 148, 50, 16);
  Sparkle(cr, 50, 152, 11);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  return sheet.Add("hint_ring", c);
}

bool Marker(SpriteSheet& sheet) {
  Canvas c(64, 64);
  c.Glow([](cairo_t* g) { Circle(g, 32, 32, 18); cairo_fill(g); }, 14, Hex(0xFFD45A, 0.9));
  StarPath(c.cr(), 32, 33, 20, 0.5);
  cairo_set_line_join(c.cr(), CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(c.cr(), 4);
  SetColor(c.cr(), kWhite);
  cairo_stroke_preserve(c.cr());
  FillVertical(c.cr(), 12, 54, Hex(0xFFF2B0), palette::kGold);
  return sheet.Add("marker", c);
}

// Counter-slot shapes, white so that the level can tint them.
void SlotShape(cairo_t* cr, int kind) {
  switch (kind) {
    case 0: Circle(cr, 48, 46, 36); break;
    case 1: RoundedRect(cr, 13, 11, 70, 70, 16); break;
    case 2:
      cairo_move_to(cr, 48, 6); cairo_line_to(cr, 88, 46);
      cairo_line_to(cr, 48, 86); cairo_line_to(cr, 8, 46);
      cairo_close_path(cr);
      break;
    default: HeartPath(cr, 48, 48, 82); break;
  }
}

bool Slots(SpriteSheet& sheet) {
  const char* names[] = {"slot_circle", "slot_square", "slot_diamond", "slot_heart"};
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    Canvas c(96, 96);
    c.WithShadow(
        [k](cairo_t* cr) {
          SlotShape(cr, k);
          SetColor(cr, kWhite.WithAlpha(0.28));
          cairo_fill_preserve(cr);
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
          cairo_set_line_width(cr, 7);
          SetColor(cr, kWhite);
          cairo_stroke(cr);
        },
        6, 0, 2, palette::Shadow(0.22));
    ok &= sheet.Add(names[k], c);
  }
  Canvas f(96, 96);
  f.WithShadow(
      [](cairo_t* cr) {
        Circle(cr, 48, 46, 38);
        FillVertical(cr, 8, 84, kWhite, Hex(0xECE8EE));
        cairo_move_to(cr, 30, 47); cairo_line_to(cr, 43, 60); cairo_line_to(cr, 66, 34);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 11);
        SetColor(cr, Hex(0x6E6474));
        cairo_stroke(cr);
      },
      6, 0, 2, palette::Shadow(0.25));
  return sheet.Add("slot_found", f) && ok;
}

// Bold outline on transparent: a white rim on both sides keeps it visible on any picture.
void FoundOutline(cairo_t* cr) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 24);
  SetColor(cr, kWhite);
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 13);
  SetColor(cr, kFound);
  cairo_stroke(cr);
}

bool Spots(SpriteSheet& sheet) {
  Canvas e(256, 256);
  e.WithShadow([](cairo_t* cr) { Circle(cr, 128, 128, 104); FoundOutline(cr); }, 8, 0, 2,
               palette::Shadow(0.35));
  Canvas r(256, 256);
  r.WithShadow([](cairo_t* cr) { RoundedRect(cr, 24, 24, 208, 208, 44); FoundOutline(cr); }, 8,
               0, 2, palette::Shadow(0.35));
  // The ellipse stretches whole into an ellipse, or sliced into a rounded frame.
  return sheet.Add("spot_ellipse", e, {120, 120, 120, 120}) &&
         sheet.Add("spot_rect", r, {80, 80, 80, 80});
}

// The mark on a found difference, drawn sliced at a fixed thickness on screen: a dark edge on both
// sides of a light core, so it reads on grass, sky and snow alike.
void FoundRing(cairo_t* cr) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 18);
  SetColor(cr, Hex(0x141828));
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 8);
  SetColor(cr, Hex(0xC9FFE0));
  cairo_stroke(cr);
}

bool FoundMarks(SpriteSheet& sheet) {
  // 120 pixels square with 56-pixel borders: the ring lies inside the borders, the middle is clear.
  Canvas round(120, 120);
  RoundedRect(round.cr(), 14, 14, 92, 92, 40);
  FoundRing(round.cr());
  Canvas square(120, 120);
  RoundedRect(square.cr(), 14, 14, 92, 92, 16);
  FoundRing(square.cr());
  return sheet.Add("found_round", round, {56, 56, 56, 56}) && sheet.Add("found_square", square, {56, 56, 56, 56});
}

bool TimerBox(SpriteSheet& sheet) {
  Canvas c(320, 112);
  c.WithShadow(
      [](cairo_t* cr) {
        RoundedRect(cr, 10, 8, 300, 92, 46);
        FillVertical(cr, 8, 100, kWhite, Hex(0xF3EFF3));
        Circle(cr, 56, 54, 32);
        FillVertical(cr, 22, 86, palette::kCoral.Lighter(0.15), palette::kCoral);
        Circle(cr, 56, 54, 23);
        SetColor(cr, kWhite);
        cairo_fill(cr);
        cairo_move_to(cr, 56, 54); cairo_line_to(cr, 56, 39);
        cairo_move_to(cr, 56, 54); cairo_line_to(cr, 66, 60);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 5);
        SetColor(cr, palette::kInk);
        cairo_stroke(cr);
      },
      14, 0, 5, palette::Shadow(0.22));
  return sheet.Add("timer_box", c);
}

}  // namespace

bool DrawGameplayArt(SpriteSheet& sheet) {
  bool ok = Cross(sheet);
  ok &= HintRing(sheet);
  ok &= Marker(sheet);
  ok &= Slots(sheet);
  ok &= Spots(sheet);
  ok &= FoundMarks(sheet);
  ok &= TimerBox(sheet);
  return ok;
}
