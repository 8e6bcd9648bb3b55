#pragma once
// Draws shapes in a category's look. Anime: flat cel colours with a hard-edged shadow and bold dark
// outlines. Lifestyle: soft top-to-bottom shading, a thin tinted edge and a soft cast shadow.
#include <cairo.h>

#include <functional>

#include "colour.h"
#include "scene.h"

namespace levelgen {

using PathFn = std::function<void(cairo_t*)>;

enum PaintFlags : unsigned {
  kNoOutline = 1u << 0,
  kNoShade = 1u << 1,
  kCastShadow = 1u << 2,  // Lifestyle: soft shadow down and right
  kGloss = 1u << 3,       // a small highlight top-left
  kThinOutline = 1u << 4,
};

class Painter {
 public:
  Painter(cairo_t* cr, Style style) : cr_(cr), style_(style) {}

  cairo_t* Cr() const { return cr_; }
  Style GetStyle() const { return style_; }
  bool Anime() const { return style_ == Style::Anime; }

  // Sets the size of the cel shadow shift for the next shapes (about a tenth of the item).
  void SetShadeShift(double px) { shade_ = px; }

  // Fills the path in the style's manner, then outlines it.
  void Solid(const PathFn& path, Rgb c, unsigned flags = 0);
  // Plain fill, no shading, no outline.
  void Flat(const PathFn& path, Rgb c, double alpha = 1.0);
  // Vertical gradient fill between the path's top and bottom.
  void Gradient(const PathFn& path, Rgb top, Rgb bottom, double alpha = 1.0);
  // Stroke only, width in pixels.
  void Stroke(const PathFn& path, Rgb c, double width, double alpha = 1.0);
  // The outline colour that goes with a fill colour.
  Rgb InkFor(Rgb fill) const;
  double OutlineWidth() const { return Anime() ? 3.2 : 1.3; }
  Rgb ShadowFor(Rgb fill) const;

 private:
  cairo_t* cr_;
  Style style_;
  double shade_ = 6;
};

// Path helpers (they add to the current path).
namespace path {
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void Circle(cairo_t* cr, double cx, double cy, double r);
void Polygon(cairo_t* cr, std::initializer_list<double> xy);
void Star(cairo_t* cr, double cx, double cy, double r0, double r1, int points, double rot = 0);
// A puffy cloud-like outline made of n bumps around an ellipse.
void Puff(cairo_t* cr, double cx, double cy, double rx, double ry, int bumps, double bump,
          uint32_t seed);
void Heart(cairo_t* cr, double cx, double cy, double s);
// Petal pointing up from (0,0) of length len and width wid, rotated by angle (radians).
void Petal(cairo_t* cr, double cx, double cy, double len, double wid, double angle);
}  // namespace path

}  // namespace levelgen
