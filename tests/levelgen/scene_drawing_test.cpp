// Every item draws inside its bounds: the premise of exact difference areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "item_draw.h"
#include "level_planner.h"
#include "scene_renderer.h"

using namespace levelgen;

TEST(SceneDrawing, EveryKindStaysInsideItsBounds) {
  for (Style style : {Style::Anime, Style::Lifestyle}) {
    Scene empty;
    empty.style = style;
    empty.width = 470;
    empty.height = 400;
    const ImageData blank = SceneRenderer::Render(empty);
    // Every kind in a squat box (backdrops too: some cover only part of the width, a quay or a
    // pond); the kinds scenes stand in slim boxes (figures, plants, bottles,
    // lamps) also in one, with all their looks.
    const struct {
      double w, h;
    } boxes[] = {{210, 170}, {134, 240}};
    for (int k = 0; k < int(Kind::Count); ++k) {
      const Kind slim[] = {Kind::Character, Kind::Person, Kind::PottedPlant, Kind::Vase, Kind::Bottle, Kind::Book, Kind::Candle,
                          Kind::Lamp, Kind::FloorLamp, Kind::StreetLamp, Kind::TrafficSign, Kind::Tulip, Kind::Flower, Kind::Sunflower,
                          Kind::Banner, Kind::Bamboo, Kind::Lighthouse, Kind::PineTree, Kind::Umbrella, Kind::Snowman};
      const bool figure = std::find(std::begin(slim), std::end(slim), Kind(k)) != std::end(slim);
      for (int shape = 0; shape < (figure ? 2 : 1); ++shape)
      for (bool mirrored : {false, true}) {
        for (int variant = 0; variant < (figure ? 8 : 3); ++variant) {
          Scene s = empty;
          Item it;
          it.kind = Kind(k);
          it.x = 130.4, it.y = 110.7, it.w = boxes[shape].w, it.h = boxes[shape].h;
          it.c[0] = Rgb::Hex(0xd04a6a), it.c[1] = Rgb::Hex(0x3a7ad0), it.c[2] = Rgb::Hex(0x50a050);
          it.variant = variant;
          it.detail = 12345u + unsigned(variant);
          it.mirrored = mirrored;
          s.Add(it);
          const ImageData img = SceneRenderer::Render(s);
          Area bounds;
          const Box b = s.Bounds(0).Snapped();
          bounds.shape = Info(it.kind).hull == Hull::Ellipse ? Shape::Ellipse : Shape::Rectangle;
          bounds.x = int(b.x0), bounds.y = int(b.y0), bounds.w = int(b.W()), bounds.h = int(b.H());
          int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
          for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
              if (std::memcmp(&img.rgba[(size_t(y) * img.width + x) * 4], &blank.rgba[(size_t(y) * img.width + x) * 4], 4) != 0 &&
                  !bounds.Contains(x, y)) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
              }
          EXPECT_EQ(x1, -1) << StyleName(style) << " " << Info(it.kind).name << " mirrored=" << mirrored << " variant=" << variant
                            << " strays " << x0 << "," << y0 << " to " << x1 << "," << y1 << " outside " << bounds.x << ","
                            << bounds.y << " " << bounds.w << "x" << bounds.h;
          // A night sky's stars are a few dots in a box this small.
          EXPECT_GT(MeanDifference(blank, img, bounds), it.kind == Kind::StarField ? 0.05 : 1.0) << Info(it.kind).name << " draws nothing";
        }
      }
    }
  }
}

TEST(SceneDrawing, RegionRenderMatchesTheWholePicture) {
  // The planner measures each difference on a render of its area alone; the whole picture must
  // show the same there. Cairo's gradients may round a few pixels a few levels apart at another
  // offset, which moves an area's mean by a hundredth; an item drawing past its bounds moves it by
  // whole levels (and the planner keeps a margin of 0.5).
  for (Style style : {Style::Anime, Style::Lifestyle})
    for (int index : {17, 61, 175, 245}) {
      const LevelPlan plan = LevelPlanner::Plan(style, index, 3);
      const ImageData full = SceneRenderer::Render(plan.copy);
      for (const Difference& d : plan.differences) {
        const Area& a = d.area;
        const ImageData part = SceneRenderer::RenderRegion(plan.copy, a.x, a.y, a.w, a.h);
        double sum = 0;
        for (int y = 0; y < a.h; ++y)
          for (int x = 0; x < a.w * 4; ++x)
            sum += std::abs(int(part.rgba[size_t(y) * a.w * 4 + x]) - int(full.rgba[(size_t(a.y + y) * full.width + a.x) * 4 + x]));
        EXPECT_LE(sum / (4.0 * a.w * a.h), 0.05) << StyleName(style) << " level " << index << " difference " << d.index;
      }
    }
}
