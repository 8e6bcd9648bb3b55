#pragma once
// Turns a scene into RGBA pixels with cairo.
#include "platform/media/image_codec.h"
#include "scene.h"

namespace levelgen {

class SceneRenderer {
 public:
  // The whole picture.
  static ImageData Render(const Scene& scene);
  // Only the pixels inside (x, y, w, h), exactly as the whole picture has them there. Items that
  // cannot reach the region are skipped, which is what makes planning cheap.
  static ImageData RenderRegion(const Scene& scene, int x, int y, int w, int h);
};

}  // namespace levelgen
