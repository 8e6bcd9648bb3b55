#include "scene_renderer.h"

#include <cairo.h>

#include <cstring>
#include <stdexcept>

#include "item_draw.h"
#include "painter.h"

#if defined(__SANITIZE_THREAD__)
// Cairo recycles its patterns and contexts through pools guarded by its own atomics, which
// ThreadSanitizer cannot see in the uninstrumented library; every thread draws on its own surface,
// so memory handed around inside cairo is not ours to check. Lives here because every program
// that draws links this file.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
  return "called_from_lib:libcairo.so.2\n"
         "called_from_lib:libpixman-1.so.0\n";
}
#endif

namespace levelgen {

namespace {

ImageData ToRgba(cairo_surface_t* s) {
  cairo_surface_flush(s);
  ImageData img;
  img.width = cairo_image_surface_get_width(s);
  img.height = cairo_image_surface_get_height(s);
  img.rgba.resize(size_t(img.width) * img.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    uint8_t* out = &img.rgba[size_t(y) * img.width * 4];
    for (int x = 0; x < img.width; ++x) {
      const uint32_t px = row[x];  // opaque: premultiplication changes nothing
      out[x * 4 + 0] = uint8_t(px >> 16);
      out[x * 4 + 1] = uint8_t(px >> 8);
      out[x * 4 + 2] = uint8_t(px);
      out[x * 4 + 3] = 255;
    }
  }
  return img;
}

}  // namespace

ImageData SceneRenderer::RenderRegion(const Scene& scene, int x, int y, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw std::runtime_error("cannot create a drawing surface");
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_translate(cr, -x, -y);
  const Box region = Box::Of(x, y, w, h);
  Painter painter(cr, scene.style);
  const double m = scene.Margin();
  for (const Item& it : scene.items) {
    if (!it.visible) continue;
    if (!it.Rect().Expanded(m).Near(region, 0)) continue;
    DrawItem(painter, it);
  }
  cairo_destroy(cr);
  ImageData img = ToRgba(s);
  cairo_surface_destroy(s);
  return img;
}

ImageData SceneRenderer::Render(const Scene& scene) {
  return RenderRegion(scene, 0, 0, scene.width, scene.height);
}

}  // namespace levelgen
