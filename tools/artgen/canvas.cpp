#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

Rgba Rgba::Mix(const Rgba& o, double t) const {
  return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}
Rgba Rgba::Lighter(double t) const { return Mix({1, 1, 1, a}, t); }
Rgba Rgba::Darker(double t) const { return Mix({0, 0, 0, a}, t); }

Rgba Hex(unsigned rgb, double a) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

Canvas::Canvas(int w, int h)
    : w_(w), h_(h),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
      cr_(cairo_create(surface_)) {}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

bool Canvas::Save(const std::string& path) {
  cairo_surface_flush(surface_);
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

namespace {

// One box pass along rows (dx=1) or columns of an A8 buffer.
void BoxPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r, bool rows) {
  int n = rows ? w : h, lines = rows ? h : w;
  float inv = 1.0f / float(2 * r + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      i = std::clamp(i, 0, n - 1);
      return rows ? src[size_t(l) * w + i] : src[size_t(i) * w + l];
    };
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += at(i);
    for (int i = 0; i < n; ++i) {
      (rows ? dst[size_t(l) * w + i] : dst[size_t(i) * w + l]) = sum * inv;
      sum += at(i + r + 1) - at(i - r);
    }
  }
}

cairo_surface_t* AlphaOf(cairo_surface_t* layer, int w, int h) {
  cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* c = cairo_create(a8);
  cairo_set_source_surface(c, layer, 0, 0);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
  return a8;
}

}  // namespace

void BlurAlpha(cairo_surface_t* a8, int radius) {
  if (radius < 1) return;
  cairo_surface_flush(a8);
  int w = cairo_image_surface_get_width(a8), h = cairo_image_surface_get_height(a8);
  int stride = cairo_image_surface_get_stride(a8);
  unsigned char* px = cairo_image_surface_get_data(a8);
  // Only the box around the drawn pixels, grown by the blur's reach, can change.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[y * stride + x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return;
  int reach = 3 * radius + 1;
  x0 = std::max(0, x0 - reach), y0 = std::max(0, y0 - reach);
  x1 = std::min(w - 1, x1 + reach), y1 = std::min(h - 1, y1 + reach);
  int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  std::vector<float> a(size_t(bw) * bh), b(a.size());
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) a[size_t(y) * bw + x] = px[(y + y0) * stride + x + x0];
  // Three box passes each way come close to a gaussian.
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(a, b, bw, bh, radius, true);
    BoxPass(b, a, bw, bh, radius, false);
  }
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x)
      px[(y + y0) * stride + x + x0] =
          (unsigned char)std::lround(std::clamp(a[size_t(y) * bw + x], 0.f, 255.f));
  cairo_surface_mark_dirty(a8);
}

void Canvas::WithShadow(const std::function<void(cairo_t*)>& draw, double blur, double dx,
                        double dy, Rgba shadow) {
  cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w_, h_);
  cairo_t* lc = cairo_create(layer);
  draw(lc);
  cairo_destroy(lc);
  cairo_surface_t* a8 = AlphaOf(layer, w_, h_);
  BlurAlpha(a8, int(std::lround(blur / 2)));
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  SetColor(cr_, shadow);
  cairo_mask_surface(cr_, a8, dx, dy);
  cairo_set_source_surface(cr_, layer, 0, 0);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(a8);
  cairo_surface_destroy(layer);
}

void Canvas::Glow(const std::function<void(cairo_t*)>& draw, double blur, Rgba color) {
  cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, w_, h_);
  cairo_t* c = cairo_create(a8);
  draw(c);
  cairo_destroy(c);
  BlurAlpha(a8, int(std::lround(blur / 2)));
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  SetColor(cr_, color);
  cairo_mask_surface(cr_, a8, 0, 0);
  cairo_restore(cr_);
  cairo_surface_destroy(a8);
}

void SetColor(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Circle(cairo_t* cr, double cx, double cy, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_close_path(cr);
}

void HeartPath(cairo_t* cr, double cx, double cy, double size) {
  double s = size / 2;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy + s * 0.95);
  cairo_curve_to(cr, cx - s * 0.35, cy + s * 0.62, cx - s * 1.02, cy + s * 0.2, cx - s * 1.0, cy - s * 0.32);
  cairo_curve_to(cr, cx - s * 0.98, cy - s * 0.86, cx - s * 0.3, cy - s * 1.05, cx, cy - s * 0.52);
  cairo_curve_to(cr, cx + s * 0.3, cy - s * 1.05, cx + s * 0.98, cy - s * 0.86, cx + s * 1.0, cy - s * 0.32);
  cairo_curve_to(cr, cx + s * 1.02, cy + s * 0.2, cx + s * 0.35, cy + s * 0.62, cx, cy + s * 0.95);
  cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double r, double inner, double rotate) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < 10; ++i) {
    double a = -M_PI / 2 + rotate + i * M_PI / 5;
    double rr = (i % 2) ? r * inner : r;
    if (i == 0)
      cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    else
      cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
}

void FillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom,
                  bool preserve) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  if (preserve)
    cairo_fill_preserve(cr);
  else
    cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void CenteredText(cairo_t* cr, const std::string& text, double cx, double cy, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  cairo_text_path(cr, text.c_str());
}
