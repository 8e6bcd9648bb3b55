#pragma once
// Makes a level's two pictures from its plan and proves them exact: outside the difference areas
// the Copy is the Original pixel for pixel, inside each area they differ above the threshold.
#include <cstdint>
#include <string>
#include <vector>

#include "level_plan.h"
#include "platform/media/image_codec.h"

namespace levelgen {

struct LevelPictures {
  ImageData original;
  ImageData copy;
  // Pixels the area clamp had to put back (0 when every item stayed inside its bounds).
  long strayPixels = 0;
  std::vector<double> areaDifference;  // mean colour difference of each area
};

class LevelGenerator {
 public:
  // Draws both pictures. Throws when an area ends up below the threshold.
  static LevelPictures Draw(const LevelPlan& plan);
};

enum class PictureFormat { Jpeg, Png };

struct EncodeSettings {
  PictureFormat format = PictureFormat::Jpeg;
  int jpegQuality = 90;
  int pngLevel = 6;
};

// Both pictures of a level always go through these same settings.
std::vector<uint8_t> EncodePicture(const ImageData& img, const EncodeSettings& s);
const char* PictureExtension(PictureFormat f);

}  // namespace levelgen
