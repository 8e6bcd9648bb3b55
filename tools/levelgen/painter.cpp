/*
 * Draws vector shapes on a cairo context in one of two looks, chosen by Anime(). A caller passes a
 * callback that adds a path, which can be built from the helpers in namespace path. Solid may run
 * that callback several times, for cast shadow, body, shading and outline, so it must add the same
 * geometry on each run. Cairo keeps the current path outside cairo_save and cairo_restore, so each
 * drawing method of Painter clears leftovers before it starts.
 */
#include "painter.h"

#include <cmath>

#include "rng.h"

namespace levelgen {

namespace {
void Source(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }
}  // namespace

// In Anime, near-grey fills (s below 0.08) have hardly any hue of their own and get hue 250;
// others keep theirs. Saturation is capped: s = 1 gives 0.85, cut to 0.55, while s = 0.5 gives
// 0.5. Lightness is 0.16 whatever the fill.
Rgb Painter::InkFor(Rgb fill) const {
  double h, s, l;
  fill.ToHsl(h, s, l);
  if (Anime()) return Rgb::Hsl(h + (s < 0.08 ? 250 - h : 0), std::min(0.55, s * 0.7 + 0.15), 0.16);
  // The floor keeps dark fills from ending in near-black ink: l = 0.5 gives 0.275, but l = 0.1
  // gives 0.08 instead of 0.055.
  return Rgb::Hsl(h, s * 0.8, std::max(0.08, l * 0.55));
}

Rgb Painter::ShadowFor(Rgb fill) const {
  double h, s, l;
  fill.ToHsl(h, s, l);
  if (Anime()) {
    // Cel shadows: a lavender multiply layer, as a colourist would paint them.
    return {fill.r * 0.80, fill.g * 0.74, fill.b * 0.90};
  }
  return Rgb::Hsl(h, s, l * 0.8);
}

// The context is saved first, so matrix, clip, source and line settings come back afterwards. The
// current path does not: it is empty on return.
void Painter::Solid(const PathFn& path, Rgb c, unsigned flags) {
  cairo_t* cr = cr_;
  cairo_save(cr);
  cairo_new_path(cr);
  if (!Anime() && (flags & kCastShadow)) {
    // Two offset copies stand in for a blur: 2.5 right and 3 down at alpha 0.16, then 5 and 6 at
    // 0.08. Where both overlap the alpha comes to about 0.23, and the outer rim is fainter.
    for (int k = 0; k < 2; ++k) {
      cairo_save(cr);
      // Light comes from the top-left of the picture, whatever the item's mirroring.
      double dx = 2.5 + 2.5 * k, dy = 3.0 + 3.0 * k;
      // Converts the offset from device pixels to the current user space, which cancels the item's
      // own rotation, scale or mirroring. The path must be added after the translate, because
      // cairo transforms points as they are added.
      cairo_device_to_user_distance(cr, &dx, &dy);
      cairo_translate(cr, dx, dy);
      path(cr);
      Source(cr, {0.1, 0.08, 0.12}, k == 0 ? 0.16 : 0.08);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  }
  path(cr);
  if (Anime()) {
    Source(cr, c);
    cairo_fill_preserve(cr);
    if (!(flags & kNoShade)) {
      cairo_save(cr);
      // Within the clip, the shape is flooded with the shadow colour and then refilled with c,
      // shifted up and left. The strip the shifted copy leaves uncovered is the hard shadow at the
      // lower right. With shade_ at 6 the shift is 6 by 4.8 pixels.
      cairo_clip(cr);
      Source(cr, ShadowFor(c));
      cairo_paint(cr);
      double dx = -shade_, dy = -shade_ * 0.8;
      cairo_device_to_user_distance(cr, &dx, &dy);
      cairo_translate(cr, dx, dy);
      path(cr);
      Source(cr, c);
      cairo_fill(cr);
      cairo_restore(cr);
    } else {
      // The preserving fill above kept the path; without this, the next path(cr) would add a
      // second copy to it.
      cairo_new_path(cr);
    }
    if (flags & kGloss) {
      double x0, y0, x1, y1;
      path(cr);
      // Measured before the clip, because cairo_clip consumes the path. A 100 by 100 shape gets a
      // highlight 26 wide and 16 high, centred 30 from the left and 25 from the top.
      cairo_path_extents(cr, &x0, &y0, &x1, &y1);
      cairo_save(cr);
      cairo_clip(cr);
      path::Ellipse(cr, x0 + (x1 - x0) * 0.3, y0 + (y1 - y0) * 0.25, (x1 - x0) * 0.13,
                    (y1 - y0) * 0.08);
      Source(cr, c.Lighter(0.65));
      cairo_fill(cr);
      cairo_restore(cr);
    }
    if (!(flags & kNoOutline)) {
      path(cr);
      Source(cr, InkFor(c));
      cairo_set_line_width(cr, (flags & kThinOutline) ? 1.8 : OutlineWidth());
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
    }
  } else {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    // A path without height would give a gradient whose ends coincide, so it takes the plain fill
    // instead.
    if (!(flags & kNoShade) && y1 > y0) {
      cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
      const Rgb top = c.Lighter(0.10), bottom = ShadowFor(c);
      cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
      cairo_pattern_add_color_stop_rgb(g, 0.55, c.r, c.g, c.b);
      cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
      cairo_set_source(cr, g);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(g);
    } else {
      Source(cr, c);
      cairo_fill_preserve(cr);
    }
    if (flags & kGloss) {
      cairo_save(cr);
      cairo_clip_preserve(cr);
      cairo_new_path(cr);
      path::Ellipse(cr, x0 + (x1 - x0) * 0.32, y0 + (y1 - y0) * 0.26, (x1 - x0) * 0.16,
                    (y1 - y0) * 0.1);
      Source(cr, {1, 1, 1}, 0.35);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    if (!(flags & kNoOutline)) {
      Source(cr, InkFor(c), 0.55);
      cairo_set_line_width(cr, OutlineWidth());
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
    } else {
      cairo_new_path(cr);
    }
  }
  cairo_restore(cr);
}

void Painter::Flat(const PathFn& path, Rgb c, double alpha) {
  cairo_new_path(cr_);
  path(cr_);
  Source(cr_, c, alpha);
  cairo_fill(cr_);
}

void Painter::Gradient(const PathFn& path, Rgb top, Rgb bottom, double alpha) {
  cairo_new_path(cr_);
  path(cr_);
  double x0, y0, x1, y1;
  cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
  // Keeps the gradient at least one unit long, so a path lying flat at y = 10 still gets distinct
  // ends, 10 and 11.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, std::max(y1, y0 + 1));
  cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, alpha);
  cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, alpha);
  cairo_set_source(cr_, g);
  cairo_fill(cr_);
  cairo_pattern_destroy(g);
}

// Nothing is saved here, so the colour, width, round caps and round joins stay set for whatever
// draws on the context next.
void Painter::Stroke(const PathFn& path, Rgb c, double width, double alpha) {
  cairo_new_path(cr_);
  path(cr_);
  Source(cr_, c, alpha);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr_);
}

namespace path {

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A radius above half the shorter side would make the corner arcs overlap: a 40 by 10 box with r
  // = 8 gets 5, which rounds its short ends fully.
  r = std::min(r, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // Scaling by zero would put the cairo context into an error state, and later drawing would be
  // ignored, so an empty ellipse adds nothing.
  if (rx <= 0 || ry <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  // Restoring the matrix before the caller strokes keeps the line evenly wide; the points already
  // added stay where they are.
  cairo_restore(cr);
}

void Circle(cairo_t* cr, double cx, double cy, double r) { Ellipse(cr, cx, cy, r, r); }

// The list needs an even number of values, since each pass takes an x and a y.
void Polygon(cairo_t* cr, std::initializer_list<double> xy) {
  auto it = xy.begin();
  cairo_new_sub_path(cr);
  bool first = true;
  while (it != xy.end()) {
    const double x = *it++;
    const double y = *it++;
    if (first)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
    first = false;
  }
  cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double r0, double r1, int points, double rot) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; ++i) {
    // Starts at the top, as y grows downwards, and alternates r0 and r1: 5 points give ten corners
    // 36 degrees apart.
    const double a = rot - M_PI / 2 + i * M_PI / points;
    const double r = i % 2 ? r1 : r0;
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    else
      cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  cairo_close_path(cr);
}

// The generator is rebuilt from seed on each call, so repeated passes of one shape get the same
// outline. bumps divides the angle and must be at least 1.
void Puff(cairo_t* cr, double cx, double cy, double rx, double ry, int bumps, double bump,
          uint32_t seed) {
  Rng rng(seed);
  cairo_new_sub_path(cr);
  const double a0 = rng.Uniform(0, 2 * M_PI);
  double px = 0, py = 0;
  for (int i = 0; i <= bumps; ++i) {
    const double a = a0 + 2 * M_PI * i / bumps;
    const double x = cx + rx * std::cos(a), y = cy + ry * std::sin(a);
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      // Bulge outwards between the two points.
      const double am = a - M_PI / bumps;
      const double k = bump * (0.8 + 0.4 * rng.Unit());
      const double mx = cx + (rx + k * rx) * std::cos(am), my = cy + (ry + k * ry) * std::sin(am);
      // Both control points are pushed out by 35% of the vector from the centre to (mx, my). For a
      // unit circle with 8 bumps and k = 0.2 that is 0.42, which puts the crest at about 1.24.
      cairo_curve_to(cr, px + (mx - cx) * 0.35, py + (my - cy) * 0.35,
                     x + (mx - cx) * 0.35, y + (my - cy) * 0.35, x, y);
    }
    px = x;
    py = y;
  }
  cairo_close_path(cr);
}

void Heart(cairo_t* cr, double cx, double cy, double s) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy + s * 0.9);
  cairo_curve_to(cr, cx - s * 1.2, cy + s * 0.1, cx - s * 0.9, cy - s * 0.9, cx, cy - s * 0.35);
  cairo_curve_to(cr, cx + s * 0.9, cy - s * 0.9, cx + s * 1.2, cy + s * 0.1, cx, cy + s * 0.9);
  cairo_close_path(cr);
}

// wid places the control points, not the edge: the curve reaches only about 0.68 of wid to each
// side.
void Petal(cairo_t* cr, double cx, double cy, double len, double wid, double angle) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_new_sub_path(cr);
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, -wid, -len * 0.3, -wid * 0.8, -len, 0, -len);
  cairo_curve_to(cr, wid * 0.8, -len, wid, -len * 0.3, 0, 0);
  cairo_close_path(cr);
  cairo_restore(cr);
}

}  // namespace path
}  // namespace levelgen
