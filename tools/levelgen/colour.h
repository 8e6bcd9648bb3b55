/*
 * Holds a colour as three doubles and changes it either by mixing channels linearly or by a round
 * trip through hue, saturation and lightness. ToHsl and Hsl are the two halves of that trip: the
 * hue, lightness and saturation changers call the first, alter one number and call the second, so
 * wrapping and clamping sit in Hsl alone. Mixing does no clamping of its own.
 */
#pragma once
// Colours for drawing: RGB in [0, 1] with HSL helpers for palettes and recolouring.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace levelgen {

struct Rgb {
  double r = 0, g = 0, b = 0;

  static Rgb Hex(uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
  }
  // h in degrees, s and l in [0, 1].
  static Rgb Hsl(double h, double s, double l) {
    // The inner fmod keeps the sign of h, so 360 is added and the remainder taken again: -30
    // becomes 330, stored as about 0.917 of a turn.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 360.0;
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    auto hue = [](double p, double q, double t) {
      // The callers shift h by a third of a turn at most, so one wrap is enough.
      if (t < 0) t += 1;
      if (t > 1) t -= 1;
      if (t < 1.0 / 6) return p + (q - p) * 6 * t;
      if (t < 0.5) return q;
      if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
      return p;
    };
    if (s == 0) return {l, l, l};
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return {hue(p, q, h + 1.0 / 3), hue(p, q, h), hue(p, q, h - 1.0 / 3)};
  }
  void ToHsl(double& h, double& s, double& l) const {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    if (mx == mn) {
      // Greys have no hue, and returning here avoids dividing by a zero d below.
      h = s = 0;
      return;
    }
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Hue is counted in sixths of a turn; adding 6 keeps it from going negative. Example: (1, 0,
    // 0.5) gives -0.5 + 6 = 5.5, which is 330 degrees.
    if (mx == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h *= 60;
  }
  double Hue() const {
    double h, s, l;
    ToHsl(h, s, l);
    return h;
  }
  double Lightness() const { return (std::max({r, g, b}) + std::min({r, g, b})) / 2; }

  Rgb Mix(const Rgb& o, double t) const {
    return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t};
  }
  Rgb Lighter(double t) const { return Mix({1, 1, 1}, t); }
  Rgb Darker(double t) const { return Mix({0, 0, 0}, t); }
  // Hue rotation keeping saturation and lightness.
  Rgb RotateHue(double degrees) const {
    double h, s, l;
    ToHsl(h, s, l);
    return Hsl(h + degrees, s, l);
  }
  Rgb WithLightness(double nl) const {
    double h, s, l;
    ToHsl(h, s, l);
    return Hsl(h, s, nl);
  }
  Rgb Saturate(double factor) const {
    double h, s, l;
    ToHsl(h, s, l);
    return Hsl(h, s * factor, l);
  }
  // Mean absolute channel difference in 0..255 units; what the difference check measures.
  double Distance(const Rgb& o) const {
    return (std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b)) / 3 * 255;
  }
};

}  // namespace levelgen
