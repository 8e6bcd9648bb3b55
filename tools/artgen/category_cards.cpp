// The two illustrated category cards: a dusk landscape with blossoms for "Anime" and a sunny,
// cosy room for "Lifestyle". Same frame, label and shadow for both.
#include <cmath>
#include <functional>

#include "art_generators.h"
#include "canvas.h"
#include "palette.h"
#include "rng.h"
#include "sprite_sheet.h"

namespace {

const Rgba kWhite = Hex(0xFFFFFF);
constexpr double kX = 24, kY = 18, kW = 852, kH = 544, kR = 56;

void Blossom(cairo_t* cr, double cx, double cy, double r, double turn) {
  for (int i = 0; i < 5; ++i) {
    double a = turn + i * 2 * M_PI / 5;
    cairo_save(cr);
    cairo_translate(cr, cx + r * 0.55 * std::cos(a), cy + r * 0.55 * std::sin(a));
    cairo_rotate(cr, a);
    cairo_scale(cr, r * 0.62, r * 0.45);
    Circle(cr, 0, 0, 1);
    cairo_restore(cr);
  }
  SetColor(cr, Hex(0xFFC7DA));
  cairo_fill(cr);
  Circle(cr, cx, cy, r * 0.22);
  SetColor(cr, Hex(0xF27AA2));
  cairo_fill(cr);
}

void AnimeScene(cairo_t* cr) {
  cairo_rectangle(cr, kX, kY, kW, kH);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, kY, 0, kY + kH);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.56, 0.47, 0.86);
  cairo_pattern_add_color_stop_rgb(sky, 0.45, 0.98, 0.62, 0.72);
  cairo_pattern_add_color_stop_rgb(sky, 0.75, 1.0, 0.80, 0.62);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);
  Rng rng(7);
  for (int i = 0; i < 40; ++i) {  // first stars
    Circle(cr, kX + rng.Uniform(0, kW), kY + rng.Uniform(0, 150), rng.Uniform(1.2, 3));
    SetColor(cr, kWhite.WithAlpha(rng.Uniform(0.4, 0.9)));
    cairo_fill(cr);
  }
  // Setting sun with the classic stripes.
  cairo_save(cr);
  Circle(cr, 560, 330, 130);
  cairo_clip(cr);
  cairo_rectangle(cr, 400, 190, 320, 300);
  FillVertical(cr, 200, 460, Hex(0xFFF0A8), Hex(0xFF9E7A));
  SetColor(cr, Hex(0xFFB3B3));
  for (int i = 0; i < 5; ++i) {
    double y = 290 + i * 26;
    cairo_rectangle(cr, 400, y, 320, 4 + i * 2.5);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  // Mountain with snow.
  cairo_move_to(cr, 180, 470);
  cairo_curve_to(cr, 300, 420, 380, 290, 440, 250);
  cairo_line_to(cr, 500, 250);
  cairo_curve_to(cr, 560, 290, 660, 420, 800, 470);
  cairo_close_path(cr);
  FillVertical(cr, 250, 470, Hex(0x8C7BC8), Hex(0x6C5FA8));
  cairo_move_to(cr, 388, 300);
  cairo_curve_to(cr, 410, 275, 425, 262, 440, 250);
  cairo_line_to(cr, 500, 250);
  cairo_curve_to(cr, 515, 262, 530, 275, 552, 300);
  cairo_line_to(cr, 530, 292); cairo_line_to(cr, 510, 310); cairo_line_to(cr, 490, 292);
  cairo_line_to(cr, 470, 312); cairo_line_to(cr, 448, 292); cairo_line_to(cr, 428, 308);
  cairo_line_to(cr, 408, 292);
  cairo_close_path(cr);
  SetColor(cr, Hex(0xF6F0FF));
  cairo_fill(cr);
  // Rolling hills.
  cairo_move_to(cr, kX, 460);
  cairo_curve_to(cr, 250, 400, 450, 480, 900, 430);
  cairo_line_to(cr, 900, 600); cairo_line_to(cr, kX, 600);
  cairo_close_path(cr);
  FillVertical(cr, 400, 560, Hex(0x7ACB9A), Hex(0x4FA884));
  // Torii gate on the hill.
  SetColor(cr, Hex(0xE8505E));
  cairo_rectangle(cr, 176, 330, 14, 120);
  cairo_rectangle(cr, 250, 330, 14, 120);
  cairo_rectangle(cr, 166, 352, 108, 12);
  cairo_fill(cr);
  cairo_move_to(cr, 148, 318);
  cairo_curve_to(cr, 200, 330, 240, 330, 292, 318);
  cairo_line_to(cr, 288, 334);
  cairo_curve_to(cr, 240, 342, 200, 342, 152, 334);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Blossom branch from the top right.
  cairo_move_to(cr, 900, 60);
  cairo_curve_to(cr, 820, 90, 760, 120, 690, 110);
  cairo_move_to(cr, 800, 95);
  cairo_curve_to(cr, 790, 140, 770, 170, 740, 190);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 12);
  SetColor(cr, Hex(0x6B4A5E));
  cairo_stroke(cr);
  const double flowers[][3] = {{700, 106, 22}, {745, 95, 18}, {790, 80, 24}, {840, 70, 20},
                               {745, 188, 20}, {775, 150, 18}, {725, 140, 16}, {860, 105, 18}};
  for (int i = 0; auto& f : flowers) Blossom(cr, f[0], f[1], f[2], 0.4 * i++);
  for (int i = 0; i < 14; ++i) {  // falling petals
    cairo_save(cr);
    cairo_translate(cr, rng.Uniform(120, 860), rng.Uniform(170, 520));
    cairo_rotate(cr, rng.Uniform(0, M_PI));
    cairo_scale(cr, 9, 5.5);
    Circle(cr, 0, 0, 1);
    cairo_restore(cr);
    SetColor(cr, Hex(0xFFD3E2, 0.9));
    cairo_fill(cr);
  }
}

void Leaf(cairo_t* cr, double x, double y, double len, double angle, const Rgba& c) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, len * 0.3, -len * 0.28, len * 0.75, -len * 0.22, len, 0);
  cairo_curve_to(cr, len * 0.75, len * 0.22, len * 0.3, len * 0.28, 0, 0);
  cairo_restore(cr);
  SetColor(cr, c);
  cairo_fill(cr);
}

void LifestyleScene(cairo_t* cr) {
  cairo_rectangle(cr, kX, kY, kW, kH);
  FillVertical(cr, kY, kY + kH, Hex(0xFFE9D6), Hex(0xFFD2B8));
  // Window with sky and a cloud.
  RoundedRect(cr, 96, 70, 300, 300, 24);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  RoundedRect(cr, 112, 86, 268, 268, 14);
  FillVertical(cr, 86, 354, Hex(0x8FD3F5), Hex(0xCDEEFF));
  Circle(cr, 320, 150, 34);
  SetColor(cr, Hex(0xFFE07A));
  cairo_fill(cr);
  for (auto [x, y, r] : {std::tuple{180.0, 250.0, 30.0}, {215, 236, 38}, {252, 252, 28}}) Circle(cr, x, y, r);
  cairo_rectangle(cr, 180, 250, 72, 30);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  cairo_rectangle(cr, 240, 86, 12, 268);
  cairo_rectangle(cr, 112, 214, 268, 12);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  // Framed picture and a shelf.
  RoundedRect(cr, 520, 96, 150, 112, 10);
  SetColor(cr, Hex(0xC98B5E));
  cairo_fill(cr);
  RoundedRect(cr, 532, 108, 126, 88, 6);
  FillVertical(cr, 108, 196, Hex(0xFFF4C8), Hex(0xB8E6C8));
  cairo_move_to(cr, 532, 196); cairo_line_to(cr, 575, 140); cairo_line_to(cr, 610, 180);
  cairo_line_to(cr, 630, 160); cairo_line_to(cr, 658, 196); cairo_close_path(cr);
  SetColor(cr, Hex(0x5DBB8E));
  cairo_fill(cr);
  // Floor and rug.
  cairo_rectangle(cr, kX, 420, kW, 200);
  SetColor(cr, Hex(0xE3AC84));
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 450, 500);
  cairo_scale(cr, 300, 46);
  Circle(cr, 0, 0, 1);
  cairo_restore(cr);
  SetColor(cr, Hex(0xF6B2A6));
  cairo_fill(cr);
  // Sofa.
  RoundedRect(cr, 430, 270, 360, 130, 40);
  SetColor(cr, Hex(0x5FB3B0));
  cairo_fill(cr);
  RoundedRect(cr, 410, 330, 400, 110, 36);
  SetColor(cr, Hex(0x4EA19F));
  cairo_fill(cr);
  RoundedRect(cr, 460, 320, 150, 60, 26);
  RoundedRect(cr, 620, 320, 150, 60, 26);
  SetColor(cr, Hex(0x73C4C0));
  cairo_fill(cr);
  RoundedRect(cr, 480, 280, 90, 70, 22);
  SetColor(cr, Hex(0xFFCB4F));
  cairo_fill(cr);
  RoundedRect(cr, 440, 436, 18, 26, 6);
  RoundedRect(cr, 762, 436, 18, 26, 6);
  SetColor(cr, Hex(0x8A5A3C));
  cairo_fill(cr);
  // Plant in a pot.
  for (int i = 0; i < 7; ++i)
    Leaf(cr, 205, 420, 90 + (i % 3) * 14, -M_PI / 2 + (i - 3) * 0.32, i % 2 ? Hex(0x4FAE7A) : Hex(0x6CC98F));
  cairo_move_to(cr, 160, 410); cairo_line_to(cr, 250, 410);
  cairo_line_to(cr, 238, 490); cairo_line_to(cr, 172, 490); cairo_close_path(cr);
  SetColor(cr, Hex(0xE8705E));
  cairo_fill(cr);
  // Mug with steam on a little table.
  RoundedRect(cr, 316, 440, 90, 14, 7);
  SetColor(cr, Hex(0xB57A52));
  cairo_fill(cr);
  cairo_rectangle(cr, 354, 454, 14, 14);
  cairo_fill(cr);
  RoundedRect(cr, 340, 404, 38, 38, 9);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  cairo_arc(cr, 380, 422, 9, -M_PI / 2, M_PI / 2);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  for (double dx : {0.0, 14.0}) {
    cairo_move_to(cr, 352 + dx, 396);
    cairo_curve_to(cr, 344 + dx, 384, 362 + dx, 376, 352 + dx, 362);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 4);
  SetColor(cr, kWhite.WithAlpha(0.8));
  cairo_stroke(cr);
}

bool Card(SpriteSheet& sheet, const char* name, const char* label, const Rgba& tone,
          const std::function<void(cairo_t*)>& scene) {
  Canvas c(900, 600);
  c.WithShadow(
      [&](cairo_t* cr) {
        RoundedRect(cr, kX, kY, kW, kH, kR);
        SetColor(cr, kWhite);
        cairo_fill(cr);
        cairo_save(cr);
        RoundedRect(cr, kX + 10, kY + 10, kW - 20, kH - 20, kR - 10);
        cairo_clip(cr);
        scene(cr);
        cairo_restore(cr);
        // Name plate at the bottom, centred.
        RoundedRect(cr, 300, 470, 300, 70, 35);
        SetColor(cr, kWhite);
        cairo_fill(cr);
        SetColor(cr, tone);
        CenteredText(cr, label, 450, 505, 40);
        cairo_fill(cr);
      },
      22, 0, 10, palette::Shadow(0.28));
  return sheet.Add(name, c);
}

}  // namespace

bool DrawCategoryCards(SpriteSheet& sheet) {
  bool ok = Card(sheet, "card_anime", "Anime", palette::kBerry, AnimeScene);
  ok &= Card(sheet, "card_lifestyle", "Lifestyle", palette::kTeal, LifestyleScene);
  return ok;
}
