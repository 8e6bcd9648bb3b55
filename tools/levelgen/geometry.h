#pragma once
// Axis-aligned boxes in picture pixels (origin top-left, y down).
#include <algorithm>
#include <cmath>

namespace levelgen {

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static Box Of(double x, double y, double w, double h) { return {x, y, x + w, y + h}; }
  double W() const { return x1 - x0; }
  double H() const { return y1 - y0; }
  double Cx() const { return (x0 + x1) / 2; }
  double Cy() const { return (y0 + y1) / 2; }
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  Box Expanded(double m) const { return {x0 - m, y0 - m, x1 + m, y1 + m}; }
  Box Union(const Box& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  // True when the boxes come closer than gap.
  bool Near(const Box& o, double gap) const {
    return x0 < o.x1 + gap && o.x0 < x1 + gap && y0 < o.y1 + gap && o.y0 < y1 + gap;
  }
  bool Inside(double w, double h, double margin = 0) const {
    return x0 >= margin && y0 >= margin && x1 <= w - margin && y1 <= h - margin;
  }
  // Grows around the centre until both sides reach at least min.
  Box AtLeast(double min) const {
    Box b = *this;
    if (b.W() < min) {
      const double c = b.Cx();
      b.x0 = c - min / 2;
      b.x1 = c + min / 2;
    }
    if (b.H() < min) {
      const double c = b.Cy();
      b.y0 = c - min / 2;
      b.y1 = c + min / 2;
    }
    return b;
  }
  // Whole pixels covering the box.
  Box Snapped() const { return {std::floor(x0), std::floor(y0), std::ceil(x1), std::ceil(y1)}; }
};

}  // namespace levelgen
