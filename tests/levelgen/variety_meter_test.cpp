// Layout likeness: the same layout in other colours is alike, another layout is not.
#include "variety_meter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace levelgen;

namespace {

// A 128x96 picture whose grey level at (x, y) is f(x, y), tinted by `tint`.
ImageData Picture(const std::function<double(double, double)>& f, const double tint[3]) {
  ImageData img;
  img.width = 128;
  img.height = 96;
  img.rgba.resize(size_t(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const double v = f(double(x) / img.width, double(y) / img.height);
      uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::clamp(v * tint[c], 0.0, 255.0));
      p[3] = 255;
    }
  return img;
}

}  // namespace

TEST(VarietyMeter, SameLayoutInOtherColoursIsAlikeAndOthersAreNot) {
  const double grey[3] = {1, 1, 1}, warm[3] = {0.9, 0.6, 0.3};
  auto horizon = [](double, double y) { return y < 0.5 ? 220.0 : 60.0; };
  auto dimHorizon = [](double, double y) { return y < 0.5 ? 150.0 : 110.0; };
  auto sideways = [](double x, double) { return x < 0.5 ? 220.0 : 60.0; };
  auto upsideDown = [](double, double y) { return y < 0.5 ? 60.0 : 220.0; };
  auto flat = [](double, double) { return 128.0; };
  const auto a = VarietyMeter::Thumbnail(Picture(horizon, grey));
  ASSERT_EQ(a.size(), size_t(VarietyMeter::kThumbWidth * VarietyMeter::kThumbHeight));
  // Mean and scale do not count: recoloured or with less contrast it is the same layout.
  EXPECT_NEAR(VarietyMeter::Likeness(a, VarietyMeter::Thumbnail(Picture(horizon, warm))), 1.0, 1e-6);
  EXPECT_NEAR(VarietyMeter::Likeness(a, VarietyMeter::Thumbnail(Picture(dimHorizon, grey))), 1.0, 1e-6);
  EXPECT_NEAR(VarietyMeter::Likeness(a, VarietyMeter::Thumbnail(Picture(sideways, grey))), 0.0, 1e-6);
  EXPECT_NEAR(VarietyMeter::Likeness(a, VarietyMeter::Thumbnail(Picture(upsideDown, grey))), -1.0, 1e-6);
  // A flat picture has no layout to be like.
  EXPECT_EQ(VarietyMeter::Likeness(a, VarietyMeter::Thumbnail(Picture(flat, grey))), 0.0);

  const std::vector<double> nearest = VarietyMeter::NearestLikeness(
      {a, VarietyMeter::Thumbnail(Picture(horizon, warm)), VarietyMeter::Thumbnail(Picture(sideways, grey))});
  ASSERT_EQ(nearest.size(), 3u);
  EXPECT_NEAR(nearest[0], 1.0, 1e-6);
  EXPECT_NEAR(nearest[1], 1.0, 1e-6);
  EXPECT_NEAR(nearest[2], 0.0, 1e-6);
}

TEST(VarietyMeter, Median) {
  EXPECT_EQ(VarietyMeter::Median({}), 0.0);
  EXPECT_EQ(VarietyMeter::Median({0.3}), 0.3);
  EXPECT_EQ(VarietyMeter::Median({0.9, 0.1, 0.5}), 0.5);
  EXPECT_DOUBLE_EQ(VarietyMeter::Median({0.9, 0.1, 0.5, 0.2}), 0.35);
}
