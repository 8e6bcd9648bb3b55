#include "intro_frames.h"

#include <algorithm>
#include <cmath>

#include "palette.h"

namespace intro {
namespace {

const Rgba kWhite = Hex(0xFFFFFF);

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Share of the way from a to b (seconds) at time t.
double Phase(double t, double a, double b) { return Clamp01((t - a) / (b - a)); }
double EaseOut(double x) { return 1 - std::pow(1 - x, 3); }
// Overshoots a little, then settles: the pop of the ring and the title.
double EaseBack(double x) {
  const double k = 1.70158;
  return 1 + (k + 1) * std::pow(x - 1, 3) + k * std::pow(x - 1, 2);
}

// A small landscape on a card; `copy` changes one thing (the sun's colour and a missing tree).
void Card(cairo_t* cr, double x, double y, double w, double h, bool copy) {
  cairo_save(cr);
  RoundedRect(cr, x, y, w, h, 18);
  SetColor(cr, kWhite);
  cairo_fill(cr);
  RoundedRect(cr, x + 8, y + 8, w - 16, h - 16, 12);
  cairo_clip(cr);
  cairo_rectangle(cr, x, y, w, h);
  FillVertical(cr, y, y + h, palette::kSky.Lighter(0.45), palette::kSky.Lighter(0.15));
  Circle(cr, x + w * 0.72, y + h * 0.3, w * 0.12);
  SetColor(cr, copy ? palette::kBerry : palette::kSun);
  cairo_fill(cr);
  cairo_move_to(cr, x, y + h * 0.75);
  cairo_curve_to(cr, x + w * 0.3, y + h * 0.55, x + w * 0.6, y + h * 0.85, x + w, y + h * 0.62);
  cairo_line_to(cr, x + w, y + h);
  cairo_line_to(cr, x, y + h);
  cairo_close_path(cr);
  SetColor(cr, palette::kMint);
  cairo_fill(cr);
  int trees = copy ? 1 : 2;
  for (int i = 0; i < trees; ++i) {
    double tx = x + w * (0.22 + 0.2 * i), ty = y + h * 0.68;
    cairo_rectangle(cr, tx - 3, ty, 6, h * 0.1);
    SetColor(cr, palette::kInk);
    cairo_fill(cr);
    Circle(cr, tx, ty - 2, w * 0.08);
    SetColor(cr, palette::kTeal);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace

void DrawFrame(Canvas& c, int index) {
  cairo_t* cr = c.cr();
  const double t = double(index) / kFps;
  const double W = kWidth, H = kHeight;

  cairo_rectangle(cr, 0, 0, W, H);
  FillVertical(cr, 0, H, palette::kPeach, palette::kLavender);

  // The twin cards slide in from both sides. Everything sits in the upper three quarters: the
  // splash lays its progress bar over the bottom of the clip, higher on a tablet's wider screen.
  const double cw = 150, ch = 200, cy = 110;
  double slide = EaseOut(Phase(t, 0.1, 1.0));
  double leftX = -cw + (W / 2 - cw - 8 + cw) * slide;
  double rightX = W + (W / 2 + 8 - W) * slide;
  for (int side = 0; side < 2; ++side) {
    double x = side == 0 ? leftX : rightX;
    c.WithShadow([&](cairo_t* g) { Card(g, x, cy, cw, ch, side == 1); }, 8, 0, 5, palette::Shadow(0.3));
  }

  // A ring pops around the difference on the copy.
  double ring = Phase(t, 1.2, 1.6);
  if (ring > 0) {
    double r = 26 * EaseBack(ring);
    Circle(cr, rightX + cw * 0.72, cy + ch * 0.3, std::max(r, 0.0));
    cairo_set_line_width(cr, 5);
    SetColor(cr, palette::kRed);
    cairo_stroke(cr);
  }

  // The title settles under the cards.
  double title = Phase(t, 1.7, 2.3);
  if (title > 0) {
    double s = 0.6 + 0.4 * EaseBack(title);
    // The shadow layer starts from an identity transform, so the drawing sets its own.
    c.WithShadow(
        [&](cairo_t* g) {
          cairo_translate(g, W / 2, 395);
          cairo_scale(g, s, s);
          CenteredText(g, "Twinpix", 0, 0, 64);
          SetColor(g, kWhite.WithAlpha(title));
          cairo_fill(g);
        },
        6, 0, 4, palette::Shadow(0.35 * title));
    CenteredText(cr, "find the differences", W / 2, 445, 22);
    SetColor(cr, kWhite.WithAlpha(0.9 * Phase(t, 2.1, 2.6)));
    cairo_fill(cr);
  }
}

}  // namespace intro
