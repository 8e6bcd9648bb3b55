// The app's built-in templates and pictures are what the tool makes for the served content.
#include <gtest/gtest.h>

#include <filesystem>

#include "contact_sheet.h"
#include "content_builder.h"
#include "temp_dir.h"
#include "template_file.h"

using namespace levelgen;
namespace fs = std::filesystem;

TEST(ShippedTemplates, MatchWhatGenerateWritesForTheServedPictures) {
  const std::string assets = TWINPIX_ASSET_DIR;
  TempDir tmp;
  // The served content: JPEG, default seed. A spread of levels stands for all 250 (the build
  // made the shipped files with this same code).
  GenerateOptions served;
  served.outDir = tmp / "content";
  served.levels = {0, 1, 2, 3, 57, 124, 200, 249};
  served.pictureLevels = {3, 249};
  served.jobs = 4;
  const auto made = ContentBuilder::Generate(served);
  for (const CategoryTemplates& cat : made) {
    const CategoryTemplates shipped = TemplateFile::Read(assets + "/levels/" + cat.category + ".json");
    EXPECT_EQ(shipped.category, cat.category);
    ASSERT_EQ(shipped.levels.size(), 250u);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(shipped.levels[size_t(i)].index, i);
    for (const LevelTemplate& l : cat.levels) EXPECT_TRUE(shipped.levels[size_t(l.index)] == l) << cat.category << " " << l.index;
    // The content folder's own template file says the same.
    const CategoryTemplates inFolder = TemplateFile::Read(tmp / ("content/" + cat.category + ".json"));
    ASSERT_EQ(inFolder.levels.size(), cat.levels.size());
    for (size_t i = 0; i < cat.levels.size(); ++i) EXPECT_TRUE(inFolder.levels[i] == cat.levels[i]);
  }
  // The built-in pictures of levels 0 to 2 are the tool's, byte for byte.
  GenerateOptions builtIn;
  builtIn.outDir = tmp / "assets";
  builtIn.levels = {0, 1, 2};
  builtIn.pictureLevels = {0, 1, 2};
  builtIn.encode.format = PictureFormat::Png;
  builtIn.jobs = 4;
  ContentBuilder::Generate(builtIn);
  for (const char* cat : {"Anime", "Lifestyle"})
    for (const char* type : {"Original", "Copy"})
      for (int i = 0; i < 3; ++i) {
        const std::string rel = std::string(cat) + "/" + type + "/" + std::to_string(i) + ".png";
        EXPECT_EQ(ReadFileBytes(assets + "/" + rel), ReadFileBytes(tmp / ("assets/" + rel))) << rel;
      }
}
