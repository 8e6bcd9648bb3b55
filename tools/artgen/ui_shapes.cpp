// Tintable interface shapes (panels, buttons, circles) in white and light grey, and the switch.
#include <cmath>

#include "art_generators.h"
#include "canvas.h"
#include "palette.h"
#include "sprite_sheet.h"

namespace {

const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kFaceBottom = Hex(0xEEEBEF);
const Rgba kLip = Hex(0xBDB6C1);

// A raised button: a darker lip under a face with a gentle top gloss.
void RaisedBody(cairo_t* cr, double x, double y, double w, double h, double r, double lip) {
  RoundedRect(cr, x, y, w, h, r);
  SetColor(cr, kLip);
  cairo_fill(cr);
  RoundedRect(cr, x, y, w, h - lip, r);
  FillVertical(cr, y, y + h - lip, kWhite, kFaceBottom);
  RoundedRect(cr, x + r * 0.35, y + 6, w - r * 0.7, (h - lip) * 0.42, r * 0.6);
  SetColor(cr, kWhite.WithAlpha(0.55));
  cairo_fill(cr);
}

bool Panel(SpriteSheet& sheet) {
  Canvas c(256, 256);
  c.WithShadow(
      [](cairo_t* cr) {
        RoundedRect(cr, 24, 20, 208, 208, 44);
        FillVertical(cr, 20, 228, kWhite, Hex(0xF3F0F4), true);
        cairo_set_line_width(cr, 3);
        SetColor(cr, Hex(0xE2DDE5));
        cairo_stroke(cr);
      },
      22, 0, 8, palette::Shadow(0.22));
  return sheet.Add("panel", c, {76, 76, 76, 76});
}

bool PanelHeader(SpriteSheet& sheet) {
  Canvas c(512, 160);
  c.WithShadow([](cairo_t* cr) { RaisedBody(cr, 16, 12, 480, 128, 40, 12); }, 16, 0, 6,
               palette::Shadow(0.22));
  return sheet.Add("panel_header", c, {64, 64, 64, 64});
}

bool Button(SpriteSheet& sheet, const char* name, int w, double r, SpriteSheet::Border border) {
  Canvas c(w, 144);
  c.WithShadow([&](cairo_t* cr) { RaisedBody(cr, 16, 10, w - 32, 120, r, 12); }, 14, 0, 6,
               palette::Shadow(0.25));
  return sheet.Add(name, c, border);
}

// The store's section tabs: the chosen one raised in coral, the others flat and pale with a rim.
bool Tabs(SpriteSheet& sheet) {
  Canvas on(256, 144);
  on.WithShadow(
      [](cairo_t* cr) {
        RoundedRect(cr, 16, 10, 224, 120, 36);
        SetColor(cr, palette::kCoral.Darker(0.18));
        cairo_fill(cr);
        RoundedRect(cr, 16, 10, 224, 108, 36);
        FillVertical(cr, 10, 118, palette::kCoral.Lighter(0.25), palette::kCoral);
      },
      14, 0, 6, palette::Shadow(0.25));
  Canvas off(256, 144);
  RoundedRect(off.cr(), 18, 14, 220, 112, 36);
  FillVertical(off.cr(), 14, 126, palette::kCream, Hex(0xEEE6DC));
  RoundedRect(off.cr(), 18, 14, 220, 112, 36);
  cairo_set_line_width(off.cr(), 4);
  SetColor(off.cr(), Hex(0xD9CFC4));
  cairo_stroke(off.cr());
  return sheet.Add("tab_selected", on, {60, 56, 60, 56}) && sheet.Add("tab_unselected", off, {60, 56, 60, 56});
}

bool Circles(SpriteSheet& sheet) {
  Canvas circle(128, 128);
  Circle(circle.cr(), 64, 64, 63);
  SetColor(circle.cr(), kWhite);
  cairo_fill(circle.cr());

  Canvas ring(128, 128);
  Circle(ring.cr(), 64, 64, 56);
  cairo_set_line_width(ring.cr(), 14);
  SetColor(ring.cr(), kWhite);
  cairo_stroke(ring.cr());

  Canvas badge(128, 128);
  badge.WithShadow(
      [](cairo_t* cr) {
        Circle(cr, 64, 60, 54);
        FillVertical(cr, 6, 114, kWhite, Hex(0xE6E2E8));
        Circle(cr, 64, 60, 44);
        FillVertical(cr, 16, 104, Hex(0xF1EEF2), kWhite);
        Circle(cr, 64, 60, 44);
        cairo_set_line_width(cr, 2.5);
        SetColor(cr, Hex(0xD6D0D9));
        cairo_stroke(cr);
      },
      12, 0, 5, palette::Shadow(0.25));
  return sheet.Add("circle", circle) && sheet.Add("ring", ring) && sheet.Add("round_badge", badge);
}

bool Toggle(SpriteSheet& sheet, bool on) {
  Canvas c(160, 90);
  c.WithShadow(
      [on](cairo_t* cr) {
        Rgba track = on ? palette::kMint : Hex(0xCFC8D3);
        RoundedRect(cr, 8, 12, 144, 66, 33);
        FillVertical(cr, 12, 78, track.Darker(0.12), track.Lighter(0.08));
        // Inner shade along the top so the track reads as a groove.
        RoundedRect(cr, 8, 12, 144, 66, 33);
        cairo_set_line_width(cr, 3);
        SetColor(cr, track.Darker(0.2));
        cairo_stroke(cr);
      },
      8, 0, 3, palette::Shadow(0.18));
  double kx = on ? 119 : 41;
  c.WithShadow(
      [kx](cairo_t* cr) {
        Circle(cr, kx, 44, 28);
        FillVertical(cr, 16, 72, Hex(0xFFFFFF), Hex(0xF0EDF2));
      },
      8, 0, 3, palette::Shadow(0.3));
  return sheet.Add(on ? "toggle_on" : "toggle_off", c);
}

}  // namespace

bool DrawUiShapes(SpriteSheet& sheet) {
  bool ok = Panel(sheet);
  ok &= PanelHeader(sheet);
  ok &= Button(sheet, "button", 256, 36, {60, 56, 60, 56});
  ok &= Button(sheet, "button_pill", 320, 60, {80, 72, 80, 72});
  ok &= Circles(sheet);
  ok &= Tabs(sheet);
  ok &= Toggle(sheet, true);
  ok &= Toggle(sheet, false);
  return ok;
}
