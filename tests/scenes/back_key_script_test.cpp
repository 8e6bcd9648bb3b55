// The back key end to end: the real program, headless, pressed Esc (or Android's back key) by
// script. Each case is one run: what each press closed or where it led, read from `tree` listings.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "gameplay/level_templates.h"
#include "platform/resources/resources.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using game_run::FindNode;
using game_run::kBinary;
using game_run::kNoDisplay;

std::string Line(double at, const std::string& rest) { return game_run::ScriptLine(at, rest); }
std::string Esc(double at) { return Line(at, R"("do": "key", "key": "Escape")"); }
std::string AndroidBack(double at) { return Line(at, R"("do": "key", "key": "AC Back")"); }
std::string Tree(double at) { return Line(at, R"("do": "tree")"); }
std::string Tap(double at, const std::string& path) { return Line(at, R"("do": "tap", "path": ")" + path + "\""); }

// Taps every spot of a level, alternating the pictures; from `at`, one every 0.4 s.
std::string FindAll(int spots, double at) {
  std::string s;
  for (int i = 0; i < spots; ++i, at += 0.4)
    s += Tap(at, (i % 2 == 0 ? "**/OriginalFrame/Original/" : "**/CopyFrame/Copy/") + std::to_string(i));
  return s;
}

int SpotsOfAnimeZero() {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  LevelTemplates::Clear();
  const LevelTemplate* t = LevelTemplates::Find("Anime", 0);
  return t ? static_cast<int>(t->differences.size()) : 0;
}

// A tap on the middle of the first picture is a wrong tap only while no spot covers it.
bool AnimeZeroCentreIsBare() {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  LevelTemplates::Clear();
  const LevelTemplate* t = LevelTemplates::Find("Anime", 0);
  if (!t) return false;
  const float cx = t->width / 2.f, cy = t->height / 2.f;
  for (const auto& d : t->differences)
    if (cx >= d.x && cx <= d.x + d.w && cy >= d.y && cy <= d.y + d.h) return false;
  return true;
}

// What one `tree` listing must show: its screen, elements shown, elements hidden or gone.
struct Look {
  std::string screen;
  std::vector<std::string> shown;
  std::vector<std::string> hidden;
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string script;
  std::vector<Look> looks;  // one per listing; a run that quits early prints fewer
  json prefs = json::object();  // values the run's `prefs` line holds, when given
};

// Runs without the first-run notices unless a case asks for them.
const std::vector<std::string> kQuiet{"--pref", "ADS_DISCLAIMER=1", "--pref", "PreLevelShow=1", "--pref",
                                      "RatedAlready=1"};

// The day's reward already taken, so its panel does not open over the menu.
const std::vector<std::string> kOnMenu{"--start-screen", "MainMenu", "--now", "2026-12-22T12:00:00Z", "--pref",
                                       "LastRewardTime=2026-12-22T11:00:00Z", "--pref", "TutorialComplete=1"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Case> Cases() {
  const int spots = SpotsOfAnimeZero();
  const std::string original = "**/OriginalFrame/Original";
  return {
      // On the main menu the back key asks before quitting.
      {"QuitPromptAsksAndCloses",
       kOnMenu,
       Esc(0.5) + Tree(0.7) + Esc(0.9) + Tree(1.1) + AndroidBack(1.3) + Tap(1.5, "**/QuitPrompt/Card/No") +
           Tree(1.8),
       {{"MainMenu", {"QuitPrompt"}, {}},
        {"MainMenu", {}, {"QuitPrompt"}},
        {"MainMenu", {}, {"QuitPrompt"}}}},
      // Yes ends the run at once: the listing after it never comes.
      {"QuitPromptYesQuits",
       kOnMenu,
       Esc(0.5) + Tap(0.8, "**/QuitPrompt/Card/Yes") + Tree(1.5),
       {}},
      // Level, grid, categories, the menu, then the prompt.
      {"EachScreenGoesBackOneStep",
       With(With({"--start-screen", "Gameplay"}, kQuiet), {"--now", "2026-12-22T12:00:00Z", "--pref",
                                                           "LastRewardTime=2026-12-22T11:00:00Z", "--pref",
                                                           "TutorialComplete=1"}),
       Esc(1.5) + Tree(2.0) + Esc(2.5) + Tree(3.0) + AndroidBack(3.5) + Tree(4.0) + Esc(4.5) + Tree(5.0),
       {{"LevelSelection", {}, {}},
        {"CategorySelection", {}, {}},
        {"MainMenu", {"MainmenuScreen"}, {"QuitPrompt"}},
        {"MainMenu", {"QuitPrompt"}, {}}}},
      // The first-run ads notice, then the settings panel: each press closes one and the level stays.
      {"LevelNoticeAndSettingsClose",
       {"--start-screen", "Gameplay", "--pref", "PreLevelShow=1"},
       Tree(0.5) + Esc(0.7) + Tree(1.2) + Tap(1.5, "**/OnClickSettingScreen") + Tree(1.8) + Esc(2.0) + Tree(2.6),
       {{"Gameplay", {"adsDisclaimer"}, {}},
        {"Gameplay", {}, {"adsDisclaimer"}},
        {"Gameplay", {"SettingScreen"}, {}},
        {"Gameplay", {}, {"SettingScreen"}}}},
      // Three wrong taps lose the level: help over the loss panel closes first, then home, which
      // keeps the loss's bare record as the loss panel's own home button does.
      {"LossHelpThenHome",
       With({"--start-screen", "Gameplay"}, kQuiet),
       Tap(1.5, original) + Tap(2.0, original) + Tap(2.5, original) + Tree(3.5) + Esc(3.7) + Tree(4.0) + Esc(4.5) +
           Tree(5.0) + Line(5.1, R"("do": "prefs")"),
       {{"Gameplay", {"GameOVerText", "HelpPopup"}, {}},
        {"Gameplay", {"GameOVerText"}, {"HelpPopup"}},
        {"LevelSelection", {}, {}}},
       {{"LvlProgressAnime0", "0"}}},
      {"WinPanelGoesHome",
       With({"--start-screen", "Gameplay"}, kQuiet),
       FindAll(spots, 1.5) + Tree(1.5 + spots * 0.4 + 0.5) + Esc(1.5 + spots * 0.4 + 0.7) +
           Tree(1.5 + spots * 0.4 + 1.2) + Line(1.5 + spots * 0.4 + 1.3, R"("do": "prefs")"),
       {{"Gameplay", {"GameWinText"}, {}}, {"LevelSelection", {}, {}}},
       {{"LvlSolvedAnime0", 2}}},
      // A solved tile's progress popup closes as its close button closes it.
      {"ProgressPopupCloses",
       {"--start-screen", "LevelSelection", "--pref", "LvlSolvedAnime0=2"},
       Tap(0.5, "**/All_parents/Row0/0") + Tree(0.8) + Esc(1.0) + Tree(1.3) + Line(1.4, R"("do": "prefs")"),
       {{"LevelSelection", {"ProgressPopup"}, {}}, {"LevelSelection", {}, {"ProgressPopup"}}},
       {{"PreviewOnly", 0}}},
      // A locked tile offers the unlock; the coin offer opens over it: the top one closes first.
      {"StackedPopupsCloseTopFirst",
       {"--start-screen", "LevelSelection"},
       Tap(0.5, "**/All_parents/Row1/5") + Tap(0.8, "**/popup/Card/UnlockLevel") + Tree(1.1) + Esc(1.3) +
           Tree(1.5) + Esc(1.7) + Tree(1.9) + Esc(2.1) + Tree(2.4),
       {{"LevelSelection", {"popup", "showGetCoins"}, {}},
        {"LevelSelection", {"popup"}, {"showGetCoins"}},
        {"LevelSelection", {}, {"popup", "showGetCoins"}},
        {"CategorySelection", {}, {}}}},
      // The loading panel cannot be left: the press waits with the tap and the level opens.
      {"LoadingPanelKeepsItsScreen",
       {"--start-screen", "LevelSelection"},
       Tap(0.5, "**/All_parents/Row0/0") + Esc(0.8) + Tree(1.0) + Tree(2.0),
       {{"LevelSelection", {"loadingPanelUI"}, {}}, {"Gameplay", {}, {}}}},
      // A rewarded ad closes on the back key as on its close button: no reward, the popup stays.
      {"AdClosesWithoutReward",
       {"--start-screen", "LevelSelection", "--set", "ads.sim.load_delay_s=0.1"},
       Tap(1.0, "**/All_parents/Row1/5") + Tap(1.3, "**/popup/Card/UnlockWithAd") + Tree(1.6) + Esc(1.8) +
           Tree(2.1) + Line(2.2, R"("do": "prefs")"),
       {{"LevelSelection", {"SimulatedAd"}, {}}, {"LevelSelection", {"popup"}, {"SimulatedAd"}}},
       {{"LvlSolvedAnime5", nullptr}, {"UNLOCKED_WITH_AD", nullptr}}},
  };
}

// Test names and failure lines show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BackKeyScriptTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  }
  game_run::ScratchDir scratch_{"twinpix_back"};
};

TEST_P(BackKeyScriptTest, Run) {
  const Case& c = GetParam();
  ASSERT_GE(SpotsOfAnimeZero(), 5);
  ASSERT_TRUE(AnimeZeroCentreIsBare()) << "the wrong taps would find a spot";
  std::vector<std::string> args{kBinary, "--set", "backend.enabled=false", "--headless", "--fast", "--max-seconds", "30",
                                "--data-dir", (scratch_.path() / "data").string(), "--script", "-"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::string out, err;
  ASSERT_EQ(ChildProcess::Run(args, &out, &err, c.script + R"({"do": "quit"})" + "\n", 60, kNoDisplay), 0) << err;
  EXPECT_EQ(err.find("script line"), std::string::npos) << err;
  EXPECT_EQ(err.find("--max-seconds"), std::string::npos) << "the run ended by its script or the prompt";

  std::vector<json> trees;
  json prefs;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    json j = json::parse(line, nullptr, false);
    if (j.contains("screen")) trees.push_back(j);
    else prefs = j;
  }
  ASSERT_EQ(trees.size(), c.looks.size()) << out;
  for (size_t i = 0; i < trees.size(); ++i) {
    const Look& look = c.looks[i];
    EXPECT_EQ(trees[i]["screen"], look.screen) << "listing " << i;
    for (const auto& name : look.shown) {
      const json* n = FindNode(trees[i]["tree"], name);
      EXPECT_TRUE(n && (*n)["active"].get<bool>()) << name << " shown in listing " << i;
    }
    for (const auto& name : look.hidden) {
      const json* n = FindNode(trees[i]["tree"], name);
      EXPECT_TRUE(!n || !(*n)["active"].get<bool>()) << name << " hidden in listing " << i;
    }
  }
  for (const auto& [key, value] : c.prefs.items()) EXPECT_EQ(prefs.value(key, json()), value) << key;
}

INSTANTIATE_TEST_SUITE_P(Cases, BackKeyScriptTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
