#include "content_checker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "contact_sheet.h"
#include "content_builder.h"
#include "temp_dir.h"
#include "template_file.h"

using namespace levelgen;
namespace fs = std::filesystem;

namespace {

// Matches part of a line, so a test can name the problem without fixing the exact wording or
// numbers around it.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// A small good content folder: two Anime levels as JPEG, the way the content folder serves them.
void MakeContent(const std::string& dir) {
  GenerateOptions o;
  o.outDir = dir;
  o.categories = {Style::Anime};
  o.levels = {0, 1};
  o.pictureLevels = {0, 1};
  o.jobs = 2;
  ContentBuilder::Generate(o);
}

}  // namespace

TEST(ContentChecker, GoodFolderPassesEvenPixelByPixel) {
  TempDir tmp;
  MakeContent(tmp.Path());
  CheckOptions o;
  o.dir = tmp.Path();
  o.pixels = true;
  EXPECT_EQ(ContentChecker::Check(o), std::vector<std::string>{});
}

TEST(ContentChecker, ReportsEachProblemOnItsOwnLine) {
  TempDir tmp;
  MakeContent(tmp.Path());
  // Missing Copy of level 0, a wrong-size Original of level 1, an area pushed out of the picture.
  fs::remove(tmp / "Anime/Copy/0.jpg");
  ImageData small;
  small.width = 640;
  small.height = 480;
  small.rgba.assign(size_t(640) * 480 * 4, 200);
  const auto png = EncodePng(small);
  WriteFileAtomically(tmp / "Anime/Original/1.jpg", png);  // PNG bytes under a .jpg name still load
  CategoryTemplates t = TemplateFile::Read(tmp / "Anime.json");
  t.levels[1].differences[2].x = 1250;
  TemplateFile::Write(tmp / "Anime.json", t);

  CheckOptions o;
  o.dir = tmp.Path();
  const std::vector<std::string> lines = ContentChecker::Check(o);
  EXPECT_TRUE(Has(lines, "Anime level 0: Copy picture missing")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "Anime level 1: Original picture is 640x480, template says 1280x960"));
  EXPECT_TRUE(Has(lines, "Anime level 1 difference 2: area 1250,"));
  EXPECT_TRUE(Has(lines, "lies outside the picture"));
  // The moved area is no longer what the seed makes, so level 1's scene cannot be checked.
  EXPECT_TRUE(Has(lines, "Anime level 1: not what seed 2026 makes"));
  EXPECT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
}

TEST(ContentChecker, BrokenFilesAreProblemsNotCrashes) {
  TempDir tmp;
  MakeContent(tmp.Path());
  // The opening bytes of a JPEG with no picture behind them, so the file exists but cannot be
  // decoded.
  WriteFileAtomically(tmp / "Anime/Copy/1.jpg", {0xFF, 0xD8, 0xFF, 0x00});
  CheckOptions o;
  o.dir = tmp.Path();
  EXPECT_TRUE(Has(ContentChecker::Check(o), "Anime level 1: Copy picture unreadable"));

  WriteFileAtomically(tmp / "Anime.json", {'{', '"'});
  const auto lines = ContentChecker::Check(o);
  // Copy/1.jpg is still broken from the step above, yet only the template is reported: without it
  // the levels are not checked.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Has(lines, "Anime: bad template file"));

  o.dir = tmp / "nowhere";
  EXPECT_TRUE(Has(ContentChecker::Check(o), "not a folder"));
}

TEST(ContentChecker, ReportsScenesAndFlagsOnesThatComeBackTooSoon) {
  TempDir tmp;
  MakeContent(tmp.Path());
  CheckOptions o;
  o.dir = tmp.Path();
  o.variety = true;
  std::vector<std::string> report = ContentChecker::Report(o);
  EXPECT_TRUE(Has(report, "Anime: 2 scenes:")) << testing::PrintToString(report);
  EXPECT_TRUE(Has(report, "Anime: smallest gap between two levels of one scene: none repeats"));
  EXPECT_TRUE(Has(report, "Anime: layout likeness to the most alike other level over 2 pictures: median "));

  // The same scene at levels 0 and 1: reported, and a problem.
  CategoryTemplates t = TemplateFile::Read(tmp / "Anime.json");
  t.levels[1].scene = t.levels[0].scene;
  TemplateFile::Write(tmp / "Anime.json", t);
  report = ContentChecker::Report(o);
  EXPECT_TRUE(Has(report, "Anime: 1 scenes: " + t.levels[0].scene + " 2")) << testing::PrintToString(report);
  EXPECT_TRUE(Has(report, "smallest gap between two levels of one scene: 1 (" + t.levels[0].scene + ", levels 0 and 1)"));
  o.scenes = false;  // level 1 no longer names the scene its seed makes
  const std::vector<std::string> problems = ContentChecker::Check(o);
  ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
  EXPECT_TRUE(Has(problems, "Anime: scene " + t.levels[0].scene + " at levels 0 and 1, closer than 10"));
}

TEST(ContactSheet, OverviewShowsTheOriginalsInAGrid) {
  TempDir tmp;
  MakeContent(tmp.Path());
  PreviewOptions o;
  o.dir = tmp.Path();
  o.categories = {Style::Anime};
  o.levels = {0, 1};
  o.overview = true;
  o.perRow = 3;
  o.cellWidth = 100;
  o.out = tmp / "overview.png";
  ContactSheet::Make(o);
  const ImageData sheet = DecodeImage(ReadFileBytes(o.out));
  // Three cells of 100 with gaps of 8 across; one row of a label, a 75 high picture and a gap.
  EXPECT_EQ(sheet.width, 8 + 3 * 108);
  EXPECT_EQ(sheet.height, 44 + 18 + 75 + 8 + 8);
  // Level 5 was never generated, and asking for it must fail instead of leaving a blank cell.
  o.levels = {0, 5};
  EXPECT_THROW(ContactSheet::Make(o), std::runtime_error);
}
