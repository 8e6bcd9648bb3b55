#include "level_generator.h"

#include <stdexcept>
#include <string>

#include "level_rules.h"
#include "scene_renderer.h"

namespace levelgen {

LevelPictures LevelGenerator::Draw(const LevelPlan& plan) {
  LevelPictures out;
  out.original = SceneRenderer::Render(plan.original);
  out.copy = SceneRenderer::Render(plan.copy);
  const std::vector<Area> areas = plan.Areas();
  // Items draw inside their bounds, so this changes nothing; it makes exactness hold by
  // construction even if a drawing strays.
  out.strayPixels = RestoreOutside(out.original, out.copy, areas);
  for (const Area& a : areas) {
    const double d = MeanDifference(out.original, out.copy, a);
    out.areaDifference.push_back(d);
    if (d <= LevelRules::kMinMeanDifference)
      throw std::runtime_error(std::string(StyleName(plan.style)) + " level " +
                               std::to_string(plan.index) + ": an area differs too little");
  }
  return out;
}

std::vector<uint8_t> EncodePicture(const ImageData& img, const EncodeSettings& s) {
  // Full-resolution colour: the smallest differences are coloured details.
  if (s.format == PictureFormat::Jpeg) return EncodeJpeg(img, s.jpegQuality, true);
  return EncodePng(img, s.pngLevel);
}

const char* PictureExtension(PictureFormat f) { return f == PictureFormat::Jpeg ? "jpg" : "png"; }

}  // namespace levelgen
