// Full-screen art of the simulated ad network: a made-up soda with a sunburst, bubbles and a
// call-to-action button. The top is kept quiet for the countdown and close button.
#include <cmath>

#include "art_generators.h"
#include "canvas.h"
#include "palette.h"
#include "rng.h"
#include "sprite_sheet.h"

namespace {

const Rgba kWhite = Hex(0xFFFFFF);

void Backdrop(cairo_t* cr) {
  cairo_pattern_t* p = cairo_pattern_create_radial(540, 860, 80, 540, 860, 1300);
  cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.93, 0.70);
  cairo_pattern_add_color_stop_rgb(p, 0.45, 1.0, 0.70, 0.52);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.93, 0.40, 0.50);
  cairo_rectangle(cr, 0, 0, 1080, 1920);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  for (int i = 0; i < 24; i += 2) {  // sunburst
    double a0 = i * M_PI / 12, a1 = a0 + M_PI / 12;
    cairo_move_to(cr, 540, 860);
    cairo_line_to(cr, 540 + 2200 * std::cos(a0), 860 + 2200 * std::sin(a0));
    cairo_line_to(cr, 540 + 2200 * std::cos(a1), 860 + 2200 * std::sin(a1));
    cairo_close_path(cr);
  }
  SetColor(cr, kWhite.WithAlpha(0.12));
  cairo_fill(cr);
  Rng rng(42);
  for (int i = 0; i < 46; ++i) {  // bubbles
    double x = rng.Uniform(40, 1040), y = rng.Uniform(260, 1800), r = rng.Uniform(8, 34);
    Circle(cr, x, y, r);
    SetColor(cr, kWhite.WithAlpha(0.22));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    SetColor(cr, kWhite.WithAlpha(0.5));
    cairo_stroke(cr);
    Circle(cr, x - r * 0.35, y - r * 0.35, r * 0.22);
    SetColor(cr, kWhite.WithAlpha(0.7));
    cairo_fill(cr);
  }
}

void PeachSlice(cairo_t* cr, double cx, double cy, double r, double turn) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, turn);
  HeartPath(cr, 0, 0, r * 2);
  FillVertical(cr, -r, r, Hex(0xFFC48A), Hex(0xFF7F6E));
  cairo_move_to(cr, 0, -r * 0.55);
  cairo_curve_to(cr, r * 0.1, -r * 0.9, r * 0.4, -r * 1.05, r * 0.6, -r * 1.1);
  cairo_set_line_width(cr, r * 0.12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, Hex(0x7A5040));
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, r * 0.75, -r * 1.05);
  cairo_rotate(cr, -0.5);
  cairo_scale(cr, r * 0.5, r * 0.22);
  Circle(cr, 0, 0, 1);
  cairo_restore(cr);
  SetColor(cr, palette::kMint);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Can(Canvas& c) {
  const double x = 330, y = 560, w = 420, h = 760;
  c.WithShadow(
      [&](cairo_t* cr) {
        RoundedRect(cr, x, y, w, h, 60);
        cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + w, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.93, 0.42, 0.40);
        cairo_pattern_add_color_stop_rgb(p, 0.3, 1.0, 0.66, 0.55);
        cairo_pattern_add_color_stop_rgb(p, 0.42, 1.0, 0.86, 0.78);
        cairo_pattern_add_color_stop_rgb(p, 0.6, 1.0, 0.62, 0.52);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.85, 0.35, 0.38);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // Metal rims.
        for (double ry : {y + 4.0, y + h - 60}) {
          RoundedRect(cr, x + 10, ry, w - 20, 56, 28);
          cairo_pattern_t* m = cairo_pattern_create_linear(x, 0, x + w, 0);
          cairo_pattern_add_color_stop_rgb(m, 0, 0.62, 0.64, 0.72);
          cairo_pattern_add_color_stop_rgb(m, 0.4, 0.95, 0.96, 1.0);
          cairo_pattern_add_color_stop_rgb(m, 1, 0.58, 0.60, 0.68);
          cairo_set_source(cr, m);
          cairo_fill(cr);
          cairo_pattern_destroy(m);
        }
        // Label band.
        RoundedRect(cr, x, y + 250, w, 250, 20);
        SetColor(cr, kWhite.WithAlpha(0.92));
        cairo_fill(cr);
        SetColor(cr, palette::kCoral.Darker(0.1));
        CenteredText(cr, "PEACHY", x + w / 2, y + 330, 76);
        cairo_fill(cr);
        SetColor(cr, palette::kTeal);
        CenteredText(cr, "FIZZ", x + w / 2, y + 425, 96);
        cairo_fill(cr);
        PeachSlice(cr, x + w / 2, y + 160, 62, -0.15);
        StarPath(cr, x + 70, y + 600, 22, 0.45);
        StarPath(cr, x + w - 80, y + 560, 16, 0.45);
        SetColor(cr, kWhite.WithAlpha(0.8));
        cairo_fill(cr);
      },
      40, 16, 26, palette::Shadow(0.35));
}

void Headline(Canvas& c) {
  c.WithShadow(
      [](cairo_t* cr) {
        CenteredText(cr, "So fresh!", 540, 330, 120);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 16);
        SetColor(cr, palette::kBerry.Darker(0.1));
        cairo_stroke_preserve(cr);
        SetColor(cr, kWhite);
        cairo_fill(cr);
        CenteredText(cr, "Sparkling peach soda", 540, 450, 52);
        SetColor(cr, kWhite);
        cairo_fill(cr);
        // "NEW" burst beside the can.
        for (int i = 0; i < 28; ++i) {
          double a = i * M_PI / 14, r = (i % 2) ? 92 : 112;
          cairo_line_to(cr, 840 + r * std::cos(a), 620 + r * std::sin(a));
        }
        cairo_close_path(cr);
        FillVertical(cr, 510, 730, palette::kSun, palette::kGold);
        cairo_save(cr);
        cairo_translate(cr, 840, 620);
        cairo_rotate(cr, 0.25);
        CenteredText(cr, "NEW", 0, 0, 58);
        cairo_restore(cr);
        SetColor(cr, kWhite);
        cairo_fill(cr);
      },
      16, 0, 8, palette::Shadow(0.3));
  c.WithShadow(
      [](cairo_t* cr) {
        RoundedRect(cr, 240, 1560, 600, 150, 75);
        SetColor(cr, palette::kMint.Darker(0.25));
        cairo_fill(cr);
        RoundedRect(cr, 240, 1560, 600, 138, 69);
        FillVertical(cr, 1560, 1698, palette::kMint.Lighter(0.2), palette::kMint);
        CenteredText(cr, "Get it now", 540, 1629, 64);
        SetColor(cr, kWhite);
        cairo_fill(cr);
      },
      24, 0, 12, palette::Shadow(0.35));
}

}  // namespace

bool DrawAdBackground(SpriteSheet& sheet) {
  Canvas c(1080, 1920);
  Backdrop(c.cr());
  Can(c);
  Headline(c);
  return sheet.Add("ad_background", c);
}
