#pragma once
// The from-photos command: turns a folder of photos into levels. Each photo is cropped and scaled
// to the level size; the differences are local edits of the photo, each feathered to nothing at
// the edge of its own area, so the rest of the Copy stays the photo pixel for pixel.
#include <cstdint>
#include <string>
#include <vector>

#include "difference_meter.h"
#include "level_generator.h"
#include "platform/media/image_codec.h"
#include "template_file.h"

namespace levelgen {

enum class PhotoEdit { Recolour, Mirror, Clone, Erase, Scale };

const char* PhotoEditName(PhotoEdit e);

struct PhotoLevel {
  ImageData original;
  ImageData copy;
  LevelTemplate level;
  std::vector<PhotoEdit> edits;
};

struct PhotoOptions {
  std::string inDir;
  std::string outDir;
  std::string category = "Photos";  // folder and template name; letters, digits, '_' and '-'
  int firstIndex = 0;               // level index of the first photo (in name order)
  uint64_t seed = 2026;
  EncodeSettings encode;
  int jobs = 1;
};

class PhotoLevels {
 public:
  // Crops to 4:3 around the centre and scales to width x height.
  static ImageData Fit(const ImageData& photo, int width, int height);
  // Makes one level from a photo already at the level size.
  static PhotoLevel Make(const ImageData& fitted, int index, uint64_t seed);
  // The whole command: returns the number of levels written; photos that do not decode are
  // skipped with a message on stderr.
  static int Run(const PhotoOptions& o);
  static bool SafeName(const std::string& name);
};

}  // namespace levelgen
