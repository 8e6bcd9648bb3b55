// The five colour themes: a full-screen background each (a soft vertical gradient, a glow near
// the top and a faint pattern) and themes.json with the button tint and accent colour.
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "art_generators.h"
#include "canvas.h"
#include "rng.h"

namespace {

enum class Pattern { kBokeh, kWaves, kLeaves, kSparkles, kHearts };

struct Theme {
  const char* name;
  unsigned top, bottom, button, accent;
  Pattern pattern;
};

// A theme's position matters: it gives the background its file name, bg_0 for the first, and its
// pattern seed, 100 plus the index. Moving a row changes both, so new themes disturb least at the
// end.
const Theme kThemes[] = {
    {"Sunrise", 0xFFE3B8, 0xFF9A8B, 0xFF7A6E, 0xFFC94D, Pattern::kBokeh},
    {"Ocean", 0xBDEEF4, 0x5A9FE0, 0x3B8FD9, 0xFFB48A, Pattern::kWaves},
    {"Meadow", 0xE6F6C2, 0x74C58F, 0x3FB27F, 0xFFD166, Pattern::kLeaves},
    {"Lavender", 0xEDE2FF, 0x9C82E2, 0x8E6FD8, 0xFF9FC6, Pattern::kSparkles},
    {"Berry", 0xFFE0EC, 0xE96FA0, 0xE8598C, 0xFFD166, Pattern::kHearts},
};

constexpr int kW = 1080, kH = 1920;

// Adds a leaf to the path, len from tip to tip, and leaves the fill to the caller; the path
// outlives cairo_restore. The control points lie 0.42 len off the axis but the curve reaches only
// three quarters of that, so a leaf of 100 is about 63 wide.
void Leaf(cairo_t* cr, double x, double y, double len, double turn) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, turn);
  cairo_move_to(cr, -len / 2, 0);
  cairo_curve_to(cr, -len / 4, -len * 0.42, len / 4, -len * 0.42, len / 2, 0);
  cairo_curve_to(cr, len / 4, len * 0.42, -len / 4, len * 0.42, -len / 2, 0);
  cairo_restore(cr);
}

// The seed matters only to the bokeh, leaves and sparkles. Waves and hearts are laid out by fixed
// arithmetic. Adding or removing a random draw inside a loop shifts every shape after it.
void DrawPattern(cairo_t* cr, Pattern pattern, uint64_t seed) {
  Rng rng(seed);
  switch (pattern) {
    case Pattern::kBokeh:
      for (int i = 0; i < 26; ++i) {
        Circle(cr, rng.Uniform(0, kW), rng.Uniform(0, kH), rng.Uniform(40, 170));
        cairo_set_source_rgba(cr, 1, 1, 1, rng.Uniform(0.04, 0.09));
        cairo_fill(cr);
      }
      break;
    case Pattern::kWaves:
      for (int row = 0; row < 16; ++row) {
        double y0 = 100 + row * 120, phase = row * 0.9;
        cairo_move_to(cr, -20, y0);
        // The line starts and ends 20 pixels outside the picture, which hides its round caps. One
        // wave is 360 pixels long, so three fit across the width, and the phase shifts each row
        // against the one above.
        for (int x = -20; x <= kW + 20; x += 10)
          cairo_line_to(cr, x, y0 + 16 * std::sin(x * 2 * M_PI / 360 + phase));
        cairo_set_line_width(cr, 6);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.09);
        cairo_stroke(cr);
      }
      break;
    case Pattern::kLeaves:
      for (int i = 0; i < 56; ++i) {
        Leaf(cr, rng.Uniform(0, kW), rng.Uniform(0, kH), rng.Uniform(60, 120), rng.Uniform(0, M_PI));
        cairo_set_source_rgba(cr, 1, 1, 1, rng.Uniform(0.08, 0.14));
        cairo_fill(cr);
      }
      break;
    case Pattern::kSparkles:
      for (int i = 0; i < 70; ++i) {
        // k pulls both control points of each side close to the centre, giving a thin four-pointed
        // star.
        double x = rng.Uniform(0, kW), y = rng.Uniform(0, kH), r = rng.Uniform(16, 44), k = r * 0.16;
        cairo_move_to(cr, x, y - r);
        cairo_curve_to(cr, x + k, y - k, x + k, y - k, x + r, y);
        cairo_curve_to(cr, x + k, y + k, x + k, y + k, x, y + r);
        cairo_curve_to(cr, x - k, y + k, x - k, y + k, x - r, y);
        cairo_curve_to(cr, x - k, y - k, x - k, y - k, x, y - r);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, rng.Uniform(0.12, 0.22));
        cairo_fill(cr);
        Circle(cr, rng.Uniform(0, kW), rng.Uniform(0, kH), rng.Uniform(3, 7));
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_fill(cr);
      }
      break;
    case Pattern::kHearts:
      for (int row = 0; row < 13; ++row)
        for (int col = 0; col < 7; ++col) {
          // Odd rows move right by 90, half the column spacing, so the hearts are staggered. Those
          // on the borders are cut off by the canvas edge.
          double x = col * 180 + (row % 2) * 90, y = row * 160 + 40;
          HeartPath(cr, x, y, 46);
          cairo_set_source_rgba(cr, 1, 1, 1, 0.09);
          cairo_fill(cr);
        }
      break;
  }
}

bool Background(const std::string& path, const Theme& t, int index) {
  Canvas c(kW, kH);
  cairo_t* cr = c.cr();
  cairo_rectangle(cr, 0, 0, kW, kH);
  FillVertical(cr, 0, kH, Hex(t.top), Hex(t.bottom));
  // The glow fades to nothing 900 pixels from its centre, at y = 1200 straight below it. It has to
  // be painted after the opaque gradient and before the pattern, which lies on top of both.
  cairo_pattern_t* glow = cairo_pattern_create_radial(540, 300, 0, 540, 300, 900);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.45);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  DrawPattern(cr, t.pattern, 100 + index);
  return c.Save(path);
}

// Gives a JSON array of red, green, blue and a fixed alpha of 1, each colour from 0 to 1 with
// three decimals. For example 0xFF7A6E becomes 1.0, 0.478, 0.431, 1.0.
nlohmann::json Color(unsigned hex) {
  Rgba c = Hex(hex);
  auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
  return {round3(c.r), round3(c.g), round3(c.b), 1.0};
}

}  // namespace

bool DrawThemes(const std::string& root) {
  bool ok = true;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < int(std::size(kThemes)); ++i) {
    const Theme& t = kThemes[i];
    std::string bg = "bg_" + std::to_string(i);
    ok &= Background(root + "/" + bg + ".png", t, i);
    // The background is stored as a bare name such as "bg_0", without folder or extension. The
    // ordered JSON type keeps the keys in the order written here.
    list.push_back({{"name", t.name}, {"button", Color(t.button)}, {"accent", Color(t.accent)},
                    {"background", bg}});
  }
  std::ofstream out(root + "/themes.json");
  out << nlohmann::ordered_json{{"themes", list}}.dump(2) << "\n";
  return ok && bool(out);
}
