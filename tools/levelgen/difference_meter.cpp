/*
 * These functions compare two RGBA pictures, taking difference areas as the places where they may
 * differ. The area's inside test decides which pixels count: the mean is taken over pixels inside
 * one area, while counting and restoring share a walk over the pixels that no area contains.
 * Restoring edits the copy in place, so a count made afterwards with the same areas gives zero.
 */
#include "difference_meter.h"

#include <cstdlib>
#include <cstring>

namespace levelgen {

const char* ShapeName(Shape s) { return s == Shape::Ellipse ? "ellipse" : "rectangle"; }

bool Area::Contains(int px, int py) const {
  if (px < x || py < y || px >= x + w || py >= y + h) return false;
  if (shape == Shape::Rectangle) return true;
  const double rx = w / 2.0, ry = h / 2.0;
  // Distances are scaled so that the rim is at 1: in a 4x4 ellipse the corner pixel gives -0.75
  // twice, 1.125 in all, and stays out.
  const double dx = (px + 0.5 - x - rx) / rx, dy = (py + 0.5 - y - ry) / ry;
  return dx * dx + dy * dy <= 1.0;
}

double MeanDifference(const ImageData& a, const ImageData& b, const Area& area, int offsetX,
                      int offsetY) {
  double sum = 0;
  long n = 0;
  for (int py = area.y; py < area.y + area.h; ++py) {
    const int ly = py - offsetY;
    if (ly < 0 || ly >= a.height) continue;
    for (int px = area.x; px < area.x + area.w; ++px) {
      const int lx = px - offsetX;
      if (lx < 0 || lx >= a.width || !area.Contains(px, py)) continue;
      // The index comes from the first picture's width and reads both, so their sizes must match.
      const size_t i = (size_t(ly) * a.width + lx) * 4;
      sum += std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
             std::abs(a.rgba[i + 2] - b.rgba[i + 2]);
      ++n;
    }
  }
  return n ? sum / 3.0 / double(n) : 0.0;
}

namespace {
template <class Fn>
long ForEachOutside(const ImageData& a, const std::vector<Area>& areas, Fn fn) {
  long count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      bool inside = false;
      for (const Area& ar : areas)
        if (ar.Contains(x, y)) {
          inside = true;
          break;
        }
      if (!inside) count += fn(size_t(y) * a.width + x);
    }
  }
  return count;
}
}  // namespace

long CountChangedOutside(const ImageData& a, const ImageData& b, const std::vector<Area>& areas) {
  return ForEachOutside(a, areas, [&](size_t p) {
    return std::memcmp(&a.rgba[p * 4], &b.rgba[p * 4], 4) != 0 ? 1 : 0;
  });
}

long RestoreOutside(const ImageData& original, ImageData& copy, const std::vector<Area>& areas) {
  return ForEachOutside(original, areas, [&](size_t p) {
    if (std::memcmp(&original.rgba[p * 4], &copy.rgba[p * 4], 4) == 0) return 0;
    std::memcpy(&copy.rgba[p * 4], &original.rgba[p * 4], 4);
    return 1;
  });
}

}  // namespace levelgen
