/*
 * Reduces pictures to normalized brightness grids and compares them by dot product. Thumbnail must
 * come first, as Likeness relies on its zero mean and unit length to give a value from -1 to 1.
 */
#include "variety_meter.h"

#include <algorithm>
#include <cmath>

namespace levelgen {

VarietyMeter::Thumb VarietyMeter::Thumbnail(const ImageData& img) {
  Thumb t(size_t(kThumbWidth) * kThumbHeight, 0.0);
  if (img.width <= 0 || img.height <= 0) return t;
  std::vector<int> count(t.size(), 0);
  for (int y = 0; y < img.height; ++y) {
    // For a height of 960, row 959 gives 959 * 24 / 960 = 23, the last cell row.
    const int ty = std::min(kThumbHeight - 1, y * kThumbHeight / img.height);
    for (int x = 0; x < img.width; ++x) {
      const int tx = std::min(kThumbWidth - 1, x * kThumbWidth / img.width);
      const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
      t[size_t(ty) * kThumbWidth + tx] += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      ++count[size_t(ty) * kThumbWidth + tx];
    }
  }
  double mean = 0;
  // Turns each sum into an average in place while adding it up; pictures smaller than the grid
  // leave cells with count 0, hence the max.
  for (size_t i = 0; i < t.size(); ++i) mean += t[i] /= std::max(1, count[i]);
  mean /= double(t.size());
  double norm = 0;
  for (double& v : t) {
    v -= mean;
    norm += v * v;
  }
  norm = std::sqrt(norm);
  // A flat picture has no layout; it stays all zeros and is like nothing.
  if (norm > 1e-9)
    for (double& v : t) v /= norm;
  return t;
}

double VarietyMeter::Likeness(const Thumb& a, const Thumb& b) {
  double s = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) s += a[i] * b[i];
  return s;
}

std::vector<double> VarietyMeter::NearestLikeness(const std::vector<Thumb>& thumbs) {
  // A lone thumbnail has no partner and keeps -1.
  std::vector<double> best(thumbs.size(), -1.0);
  for (size_t i = 0; i < thumbs.size(); ++i)
    for (size_t j = i + 1; j < thumbs.size(); ++j) {
      const double l = Likeness(thumbs[i], thumbs[j]);
      best[i] = std::max(best[i], l);
      best[j] = std::max(best[j], l);
    }
  return best;
}

double VarietyMeter::Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // Sorted 1, 3, 4, 10 gives (3 + 4) / 2 = 3.5.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace levelgen
