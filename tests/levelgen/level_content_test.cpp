// The pictures a level is made of: exact outside the areas, different inside, deterministic.
#include <gtest/gtest.h>

#include <filesystem>

#include "contact_sheet.h"
#include "content_builder.h"
#include "level_planner.h"
#include "level_range.h"
#include "level_rules.h"
#include "temp_dir.h"

using namespace levelgen;

namespace {

GenerateOptions PngOptions(const std::string& dir, std::vector<int> levels, int jobs = 2) {
  GenerateOptions o;
  o.outDir = dir;
  o.levels = levels;
  o.pictureLevels = levels;
  o.encode.format = PictureFormat::Png;
  o.encode.pngLevel = 1;
  o.jobs = jobs;
  return o;
}

ImageData Load(const std::string& dir, Style s, bool copy, int index) {
  return DecodeImage(ReadFileBytes(ContentBuilder::PicturePath(dir, s, copy, index, PictureFormat::Png)));
}

}  // namespace

// A few levels of each category, from the first to the last difficulty band.
TEST(LevelContent, PicturesDifferInsideTheAreasAndNowhereElse) {
  TempDir tmp;
  const std::vector<int> levels{0, 1, 130, 249};
  const auto templates = ContentBuilder::Generate(PngOptions(tmp.Path(), levels, 4));
  ASSERT_EQ(templates.size(), 2u);
  for (const CategoryTemplates& cat : templates) {
    const Style style = LevelRange::ParseCategories(cat.category).at(0);
    ASSERT_EQ(cat.levels.size(), levels.size());
    for (const LevelTemplate& l : cat.levels) {
      SCOPED_TRACE(cat.category + " " + std::to_string(l.index));
      EXPECT_EQ(l.width, 1280);
      EXPECT_EQ(l.height, 960);
      EXPECT_EQ(l.timeLimit, LevelRules::TimeLimit(l.index));
      ASSERT_EQ(int(l.differences.size()), LevelRules::DifferenceCount(l.index));
      const ImageData o = Load(tmp.Path(), style, false, l.index), c = Load(tmp.Path(), style, true, l.index);
      ASSERT_EQ(o.width, 1280);
      ASSERT_EQ(c.height, 960);
      EXPECT_EQ(CountChangedOutside(o, c, l.differences), 0);
      for (size_t i = 0; i < l.differences.size(); ++i) {
        const Area& a = l.differences[i];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.w, l.width);
        EXPECT_LE(a.y + a.h, l.height);
        EXPECT_GE(a.w, LevelRules::kMinBoxSide);
        EXPECT_GE(a.h, LevelRules::kMinBoxSide);
        EXPECT_GT(MeanDifference(o, c, a), LevelRules::kMinMeanDifference) << "area " << i;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(a.ToBox().Near(l.differences[j].ToBox(), 0)) << i << " vs " << j;
      }
    }
  }
}

TEST(LevelContent, LaterLevelsHaveSmallerAreas) {
  auto meanArea = [](Style s, int from, int to) {
    double sum = 0;
    int n = 0;
    for (int i = from; i < to; ++i)
      for (const Difference& d : LevelPlanner::Plan(s, i, ContentBuilder::kDefaultSeed).differences) {
        sum += double(d.area.w) * d.area.h;
        ++n;
      }
    return sum / n;
  };
  for (Style s : {Style::Anime, Style::Lifestyle}) EXPECT_LT(meanArea(s, 240, 250), meanArea(s, 0, 10) * 0.8);
}

TEST(LevelContent, SameSeedSameBytesWhateverTheThreads) {
  TempDir a, b, c;
  GenerateOptions oa = PngOptions(a.Path(), {3, 4}, 1);
  GenerateOptions ob = PngOptions(b.Path(), {3, 4}, 4);
  GenerateOptions oc = PngOptions(c.Path(), {3, 4}, 2);
  oc.seed = 7;
  ContentBuilder::Generate(oa);
  ContentBuilder::Generate(ob);
  ContentBuilder::Generate(oc);
  for (Style s : {Style::Anime, Style::Lifestyle})
    for (int i : {3, 4})
      for (bool copy : {false, true}) {
        const auto pa = ReadFileBytes(ContentBuilder::PicturePath(a.Path(), s, copy, i, PictureFormat::Png));
        EXPECT_EQ(pa, ReadFileBytes(ContentBuilder::PicturePath(b.Path(), s, copy, i, PictureFormat::Png)));
        EXPECT_NE(pa, ReadFileBytes(ContentBuilder::PicturePath(c.Path(), s, copy, i, PictureFormat::Png)));
      }
  EXPECT_EQ(ReadFileBytes(a / "Anime.json"), ReadFileBytes(b / "Anime.json"));
  EXPECT_NE(ReadFileBytes(a / "Anime.json"), ReadFileBytes(c / "Anime.json"));
}

TEST(LevelContent, JpegPicturesKeepTheDifferencesVisible) {
  TempDir tmp;
  GenerateOptions o = PngOptions(tmp.Path(), {249}, 2);
  o.encode.format = PictureFormat::Jpeg;
  const auto t = ContentBuilder::Generate(o);
  for (const CategoryTemplates& cat : t) {
    const Style s = LevelRange::ParseCategories(cat.category).at(0);
    const ImageData orig = DecodeImage(ReadFileBytes(ContentBuilder::PicturePath(tmp.Path(), s, false, 249, PictureFormat::Jpeg)));
    const ImageData copy = DecodeImage(ReadFileBytes(ContentBuilder::PicturePath(tmp.Path(), s, true, 249, PictureFormat::Jpeg)));
    for (const Area& a : cat.levels[0].differences) EXPECT_GT(MeanDifference(orig, copy, a), LevelRules::kMinMeanDifference * 0.8);
  }
}
