#pragma once
// A cairo image surface with its context, plus the drawing helpers every generator shares:
// colours, rounded shapes, gradients, blurred soft shadows and text.
#include <cairo.h>

#include <functional>
#include <string>

struct Rgba {
  double r = 1, g = 1, b = 1, a = 1;
  Rgba WithAlpha(double alpha) const { return {r, g, b, alpha}; }
  Rgba Mix(const Rgba& o, double t) const;
  Rgba Lighter(double t) const;  // towards white
  Rgba Darker(double t) const;   // towards black
};

// 0xRRGGBB
Rgba Hex(unsigned rgb, double a = 1.0);

class Canvas {
 public:
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int w() const { return w_; }
  int h() const { return h_; }
  // Writes the PNG; returns false on failure.
  bool Save(const std::string& path);

  // Draws `draw` into a layer, then lays a blurred copy of its silhouette under it, shifted by
  // (dx, dy): the soft drop shadow used all over the interface.
  void WithShadow(const std::function<void(cairo_t*)>& draw, double blur, double dx, double dy,
                  Rgba shadow);
  // A blurred glow of the silhouette that `draw` fills, without the shape itself.
  void Glow(const std::function<void(cairo_t*)>& draw, double blur, Rgba color);

 private:
  int w_, h_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

void SetColor(cairo_t* cr, const Rgba& c);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void Circle(cairo_t* cr, double cx, double cy, double r);
// Heart centred on (cx, cy), about `size` wide.
void HeartPath(cairo_t* cr, double cx, double cy, double size);
// Five-pointed star; `inner` is the ratio of the inner radius.
void StarPath(cairo_t* cr, double cx, double cy, double r, double inner = 0.5, double rotate = 0);
// Fills the current path with a vertical gradient from `top` (at y0) to `bottom` (at y1).
void FillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom,
                  bool preserve = false);
// Adds the path of `text` centred on (cx, cy), in DejaVu Sans Bold; the caller fills it.
void CenteredText(cairo_t* cr, const std::string& text, double cx, double cy, double size);
void BlurAlpha(cairo_surface_t* a8, int radius);
