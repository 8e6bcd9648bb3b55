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

}  // namespace levelgen
