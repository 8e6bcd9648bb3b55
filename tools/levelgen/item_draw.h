#pragma once
// Drawing functions of every item kind. Each draws in the item's own box: origin at the box's
// top-left, (w, h) its size; mirroring is applied by the caller.
#include <cairo.h>

#include <cmath>

#include "painter.h"
#include "rng.h"
#include "scene.h"

namespace levelgen {

#define LEVELGEN_DECLARE(name, hull, asym, recol) void Draw##name(Painter& p, const Item& it);
LEVELGEN_KINDS(LEVELGEN_DECLARE)
#undef LEVELGEN_DECLARE

void DrawItem(Painter& p, const Item& it);

// Small helpers shared by the drawing files.
inline void SetRgb(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }
inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// The part of an item's box that is being drawn (a region render draws a small part of the
// picture). Items made of hundreds of small shapes skip the ones that lie wholly outside it: they
// would not touch a pixel, so the picture stays exactly the same, only faster.
struct Visible {
  double x0, y0, x1, y1;
  explicit Visible(cairo_t* cr) { cairo_clip_extents(cr, &x0, &y0, &x1, &y1); }
  bool Sees(double ax0, double ay0, double ax1, double ay1, double pad = 4) const {
    return ax1 + pad > x0 && ax0 - pad < x1 && ay1 + pad > y0 && ay0 - pad < y1;
  }
};

}  // namespace levelgen
