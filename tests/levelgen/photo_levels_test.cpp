#include "photo_levels.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "contact_sheet.h"
#include "content_builder.h"
#include "content_checker.h"
#include "level_planner.h"
#include "level_rules.h"
#include "scene_renderer.h"
#include "temp_dir.h"

using namespace levelgen;

namespace {
// A "photo": a drawn scene, in a size and shape no level has, so cropping and scaling run too.
ImageData Photo(int index) {
  const LevelPlan plan = LevelPlanner::Plan(index % 2 ? Style::Lifestyle : Style::Anime, index, 11);
  const ImageData full = SceneRenderer::Render(plan.original);
  ImageData photo;
  photo.width = 1500;
  photo.height = 900;
  photo.rgba.resize(size_t(1500) * 900 * 4);
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 1500; ++x)
      for (int c = 0; c < 4; ++c)
        photo.rgba[(size_t(y) * 1500 + x) * 4 + c] = full.rgba[(size_t(y * 960 / 900) * 1280 + x * 1280 / 1500) * 4 + c];
  return photo;
}
}  // namespace

TEST(PhotoLevels, EditsStayInsideTheirAreas) {
  const ImageData fitted = PhotoLevels::Fit(Photo(0), 1280, 960);
  ASSERT_EQ(fitted.width, 1280);
  ASSERT_EQ(fitted.height, 960);
  for (int index : {0, 249}) {
    const PhotoLevel lv = PhotoLevels::Make(fitted, index, 5);
    EXPECT_EQ(lv.original.rgba, fitted.rgba);
    ASSERT_EQ(int(lv.level.differences.size()), LevelRules::DifferenceCount(index));
    EXPECT_EQ(lv.level.timeLimit, LevelRules::TimeLimit(index));
    EXPECT_EQ(CountChangedOutside(lv.original, lv.copy, lv.level.differences), 0);
    for (size_t i = 0; i < lv.level.differences.size(); ++i) {
      const Area& a = lv.level.differences[i];
      EXPECT_GT(MeanDifference(lv.original, lv.copy, a), LevelRules::kMinMeanDifference) << PhotoEditName(lv.edits[i]);
      EXPECT_GE(std::min(a.w, a.h), LevelRules::kMinBoxSide);
      EXPECT_TRUE(a.ToBox().Inside(1280, 960));
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(a.ToBox().Near(lv.level.differences[j].ToBox(), 0));
    }
  }
  // A black card has nothing any edit can change visibly: refused, not faked.
  ImageData black = fitted;
  for (size_t i = 0; i < black.rgba.size(); ++i) black.rgba[i] = i % 4 == 3 ? 255 : 0;
  EXPECT_THROW(PhotoLevels::Make(black, 0, 5), std::runtime_error);
}

TEST(PhotoLevels, FolderOfPhotosBecomesCheckedContent) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "in");
  // Names do not decide the format: PNG bytes named .jpg, JPEG bytes named .png, a stray text file.
  WriteFileAtomically(tmp / "in/a.jpg", EncodePng(Photo(0)));
  WriteFileAtomically(tmp / "in/b.png", EncodeJpeg(Photo(1), 92));
  WriteFileAtomically(tmp / "in/notes.txt", {'h', 'i'});
  PhotoOptions o;
  o.inDir = tmp / "in";
  o.outDir = tmp / "out";
  o.category = "Holiday";
  o.firstIndex = 3;
  o.encode.format = PictureFormat::Png;
  o.jobs = 2;
  EXPECT_EQ(PhotoLevels::Run(o), 2);
  CheckOptions co;
  co.dir = o.outDir;
  co.pixels = true;
  EXPECT_EQ(ContentChecker::Check(co), std::vector<std::string>{});
  const CategoryTemplates t = TemplateFile::Read(tmp / "out/Holiday.json");
  ASSERT_EQ(t.levels.size(), 2u);
  EXPECT_EQ(t.levels[0].index, 3);
  EXPECT_EQ(t.levels[1].index, 4);
  for (const LevelTemplate& l : t.levels) {
    const ImageData a = DecodeImage(ReadFileBytes(tmp / ("out/Holiday/Original/" + std::to_string(l.index) + ".png")));
    const ImageData b = DecodeImage(ReadFileBytes(tmp / ("out/Holiday/Copy/" + std::to_string(l.index) + ".png")));
    EXPECT_EQ(CountChangedOutside(a, b, l.differences), 0);
  }

  o.category = "../escape";
  EXPECT_THROW(PhotoLevels::Run(o), std::invalid_argument);
}
