#pragma once
// Measures how much two pictures differ inside a difference area (the ellipse or rectangle of
// its box), and whether they differ anywhere outside all areas.
#include <vector>

#include "geometry.h"
#include "platform/media/image_codec.h"

namespace levelgen {

enum class Shape { Ellipse, Rectangle };

const char* ShapeName(Shape s);

struct Area {
  Shape shape = Shape::Rectangle;
  int x = 0, y = 0, w = 0, h = 0;  // box in picture pixels
  bool Contains(int px, int py) const;  // pixel centre inside the shape
  Box ToBox() const { return Box::Of(x, y, w, h); }
};

// Mean colour difference inside an area: mean over its pixels of the mean absolute RGB channel
// difference, in 0..255. The pictures are the area's own crop when offset is the area's corner.
double MeanDifference(const ImageData& a, const ImageData& b, const Area& area, int offsetX = 0,
                      int offsetY = 0);

// Pixels that differ outside every area.
long CountChangedOutside(const ImageData& a, const ImageData& b, const std::vector<Area>& areas);

// Sets every pixel of copy outside the areas to the original's; returns how many it changed.
long RestoreOutside(const ImageData& original, ImageData& copy, const std::vector<Area>& areas);

}  // namespace levelgen
