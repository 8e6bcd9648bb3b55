// The level screen end to end: the twinpix program, run headless on "Gameplay" with a script,
// wins a level by tapping every spot by path; the stored values are read back from its `prefs`
// output and from a second run's --dump-prefs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "fixtures/param_names.h"
#include "gameplay/level_templates.h"
#include "platform/media/image_codec.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using game_run::FindNode;
using game_run::kBinary;
using game_run::kNoDisplay;

// How many differences the shipped template of a level has.
int SpotsOf(const std::string& category, int level) {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  LevelTemplates::Clear();
  const LevelTemplate* t = LevelTemplates::Find(category, level);
  return t ? static_cast<int>(t->differences.size()) : 0;
}

// Closes the first-run ads notice, then taps spot after spot, alternating the pictures (a find
// on either side counts once), then prints the tree and the store and quits.
std::string WinScript(int spots, double firstTap, double step, const std::string& before = "") {
  std::ostringstream s;
  s << R"({"at": 0.3, "do": "tap", "path": "**/CloseAdDisclaimer"})" << "\n" << before;
  double at = firstTap;
  for (int i = 0; i < spots; ++i, at += step) {
    const char* side = i % 2 == 0 ? "**/OriginalFrame/Original/" : "**/CopyFrame/Copy/";
    s << R"({"at": )" << at << R"(, "do": "tap", "path": ")" << side << i << "\"}\n";
  }
  s << R"({"at": )" << at + 0.5 << R"(, "do": "tree"})" << "\n"
    << R"({"do": "prefs"})" << "\n"
    << R"({"do": "quit"})" << "\n";
  return s.str();
}

class GameplayScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  }

  std::string Data() const { return (dir_ / "data").string(); }

  // Runs the program on the level screen; the JSON lines of its standard output.
  std::vector<json> Play(std::vector<std::string> extra, const std::string& script, std::string* err) {
    std::vector<std::string> args{kBinary,       "--headless", "--max-seconds", "60", "--data-dir", Data(),
                                  "--start-screen", "Gameplay", "--script",      "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string out;
    EXPECT_EQ(ChildProcess::Run(args, &out, err, script, 60, kNoDisplay), 0) << *err;
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
    return lines;
  }
  json DumpPrefs() {
    std::string out, err;
    EXPECT_EQ(ChildProcess::Run({kBinary, "--data-dir", Data(), "--dump-prefs"}, &out, &err, "", 60, kNoDisplay), 0)
        << err;
    return json::parse(out, nullptr, false);
  }

  game_run::ScratchDir scratch_{"twinpix_gameplay"};
  const fs::path& dir_ = scratch_.path();
};

class LevelZeroWin : public GameplayScriptTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LevelZeroWin, TappingEverySpotWinsAndStoresThePayout) {
  const std::string category = GetParam();
  const int spots = SpotsOf(category, 0);
  ASSERT_GE(spots, 5);
  std::string err;
  // Spots are tapped once the welcome banner (3.5 s, over the top of the pictures) has gone.
  auto lines = Play({"--fast", "--category", category}, WinScript(spots, 4.0, 0.4), &err);
  ASSERT_EQ(lines.size(), 2u) << err;

  const json& tree = lines[0];
  EXPECT_EQ(tree["screen"], "Gameplay");
  const json* win = FindNode(tree["tree"], "GameWinText");
  ASSERT_TRUE(win) << tree.dump();
  EXPECT_TRUE((*win)["active"].get<bool>()) << "the win panel is up";
  const json* coins = FindNode((*win)["children"], "coinsText");
  ASSERT_TRUE(coins);
  EXPECT_EQ((*coins)["text"], "+50");

  std::string progress = "0^" + std::to_string(spots);
  for (int i = 0; i < spots; ++i) progress += "^" + std::to_string(i);
  // A quick win: more than 100 s left, three stars, ten diamonds each.
  const json expected = {{"COINS_AMOUNT", 50},
                         {"SCORE_AMOUNT", 1},
                         {"LvlSolved" + category + "0", 2},
                         {"LvlProgress" + category + "0", progress},
                         {"diamonds", 30},
                         {"LastDiamondsEarned" + category + "0", 30},
                         {"TOTAL_GAMES_WON", 1}};
  const json& prefs = lines[1];
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(prefs.value(key, json()), value) << key;
  EXPECT_EQ(prefs.value("ADS_DISCLAIMER", 0), 1) << "the notice is shown once";

  EXPECT_NE(err.find("level_started 0"), std::string::npos) << err;
  EXPECT_NE(err.find("level_finished 0"), std::string::npos) << err;
  EXPECT_EQ(err.find("wrong clicks"), std::string::npos) << "a tap on a spot is never a wrong tap";
  EXPECT_EQ(err.find("script line"), std::string::npos) << "every spot was found by its path\n" << err;

  // What the run printed is what it stored.
  json stored = DumpPrefs();
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(stored.value(key, json()), value) << key;
}

INSTANTIATE_TEST_SUITE_P(Categories, LevelZeroWin, ::testing::Values("Anime", "Lifestyle"), param_names::ByValue());

// A level past the built-in ones: its pictures come from the content folder, are stored in the
// data folder, and the level plays to a win. Real-time pace, so the download has time to land.
TEST_F(GameplayScriptTest, ServedLevelLoadsItsPicturesAndCanBeWon) {
  const int level = 3;
  const int spots = SpotsOf("Anime", level);
  ASSERT_GE(spots, 5);
  const LevelTemplate* t = LevelTemplates::Find("Anime", level);
  fs::path content = dir_ / "content";
  for (const char* type : {"Original", "Copy"}) {
    ImageData img;
    img.width = t->width;
    img.height = t->height;
    img.rgba.resize(size_t(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        p[0] = uint8_t(x * 255 / img.width);
        p[1] = uint8_t(y * 255 / img.height);
        p[2] = type[0] == 'O' ? 90 : 160;
        p[3] = 255;
      }
    fs::create_directories(content / "Anime" / type);
    auto bytes = EncodeJpeg(img, 85);
    Paths::WriteAllBytesAtomic((content / "Anime" / type / (std::to_string(level) + ".jpg")).string(), bytes);
  }

  std::string err;
  auto lines = Play({"--pref", "selectedLevel=3", "--pref", "PreLevelShow=1", "--set",
                     "content.base_url=file://" + content.string() + "/"},
                    WinScript(spots, 0.8, 0.15, R"({"at": 0.5, "do": "wait", "text": "Downloaded and saved", "timeout": 20})"
                                          "\n"),
                    &err);
  ASSERT_EQ(lines.size(), 2u) << err;
  EXPECT_EQ(err.find("timed out"), std::string::npos) << err;
  for (const char* type : {"Original", "Copy"}) {
    fs::path stored = fs::path(Data()) / "Anime" / type / "3.jpg";
    EXPECT_TRUE(fs::exists(stored)) << stored;
    EXPECT_NE(err.find("Image saved at: " + stored.string()), std::string::npos) << err;
    const json* picture = FindNode(lines[0]["tree"], type);
    ASSERT_TRUE(picture);
    EXPECT_FALSE((*picture)["sprite"].is_null()) << type << " picture shown";
  }
  EXPECT_EQ(err.find("Image can't be downloaded"), std::string::npos) << err;

  const json* win = FindNode(lines[0]["tree"], "GameWinText");
  ASSERT_TRUE(win);
  EXPECT_TRUE((*win)["active"].get<bool>());
  std::string progress = "3^" + std::to_string(spots);
  for (int i = 0; i < spots; ++i) progress += "^" + std::to_string(i);
  const json& prefs = lines[1];
  EXPECT_EQ(prefs.value("LvlProgressAnime3", ""), progress);
  EXPECT_EQ(prefs.value("LvlSolvedAnime3", 0), 2);
  EXPECT_EQ(prefs.value("COINS_AMOUNT", 0), 50);
  EXPECT_EQ(prefs.value("LastDiamondsEarnedAnime3", 0), 30);
}

}  // namespace
