#pragma once
// How alike the layouts of a category's pictures are: each picture shrinks to a 32x24 grey
// thumbnail with its mean removed and its scale set to one, and two layouts are as alike as the
// correlation of their thumbnails (1 = the same layout in other colours, 0 = unrelated).
#include <vector>

#include "platform/media/image_codec.h"

namespace levelgen {

class VarietyMeter {
 public:
  static constexpr int kThumbWidth = 32;
  static constexpr int kThumbHeight = 24;
  using Thumb = std::vector<double>;

  static Thumb Thumbnail(const ImageData& img);
  static double Likeness(const Thumb& a, const Thumb& b);
  // For each thumbnail, its likeness to the most alike other one.
  static std::vector<double> NearestLikeness(const std::vector<Thumb>& thumbs);
  static double Median(std::vector<double> v);
};

}  // namespace levelgen
