// The app shell end to end: the real program from its splash to the menu, a level and back, then
// the store's theme applied to the menu. One headless run, read from its `tree` listings.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using game_run::FindNode;
using game_run::kBinary;
using game_run::kNoDisplay;

// The returned text already ends its own line, so steps can simply be added together.
std::string Line(double at, const std::string& rest) { return game_run::ScriptLine(at, rest); }
// The path is pasted into the JSON as it is, so it must hold no quotes or backslashes.
std::string Tap(double at, const std::string& path) { return Line(at, R"("do": "tap", "path": ")" + path + "\""); }
std::string Tree(double at) { return Line(at, R"("do": "tree")"); }
std::string Esc(double at) { return Line(at, R"("do": "key", "key": "Escape")"); }

// A node that is not in the tree counts as inactive, so EXPECT_FALSE on this holds both for a
// hidden panel and for an absent one.
bool Active(const json& tree, const std::string& name) {
  const json* n = FindNode(tree["tree"], name);
  return n && n->value("active", false);
}
// Gives an empty string when the node is missing or its sprite is not a string. A node that is
// found must have a "sprite" member.
std::string SpriteOf(const json& tree, const std::string& name) {
  const json* n = FindNode(tree["tree"], name);
  return n && (*n)["sprite"].is_string() ? (*n)["sprite"].get<std::string>() : "";
}

// Each Tree step prints one listing, and the checks pick them by position. A Tree added in the
// middle shifts every later number, in the comments beside the steps as well as in the checks.
TEST(ShellScriptTest, SplashMenuLevelHomeStoreThemeTwo) {
  ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  game_run::ScratchDir scratch("twinpix_shell");
  ASSERT_TRUE(scratch.ok());
  const std::string script =
      Tree(1.0) +                                              // 0: the splash
      Tree(10.0) +                                             // 1: the menu with the day's reward
      Tap(10.5, "**/dailyRewardPanel/Card/CollectReward") +    //
      Esc(10.8) +                                              // the first visit's welcome
      Tap(11.0, "**/MainmenuScreen/OnClick_playbtn") +         //
      Tree(11.6) +                                             // 2: categories
      Tap(11.8, "**/playbuttonAnime") +                        //
      Tap(12.4, "**/All_parents/Row0/0") +                     //
      Tree(14.5) +                                             // 3: the level
      Tap(14.7, "**/OnClickSettingScreen") +                   //
      Tap(15.3, "**/SettingScreen/Card/OnClickHomeButton") +   //
      Tree(15.9) +                                             // 4: the grid
      Tap(16.1, "**/TopBar/OnClick_playbtn") +                 //
      Tree(16.7) +                                             // 5: the menu again
      Tap(16.9, "**/MainmenuScreen/OnClick_StoreScreen") +     //
      Esc(17.2) + Esc(17.4) +                                  // the name form, the payouts popup
      Tap(17.7, "**/SideMenus/Themes/2") +                     //
      Tap(18.2, "**/UnLock_UI/OnClickApplybutton") +           //
      Tap(18.6, "**/StoreScreen/TopBar/OnClick_BackBtn") +     //
      Tree(19.0) +                                             // 6: the menu in theme 2
      Line(19.1, R"("do": "prefs")") + R"({"do": "quit"})" + "\n";
  // The backend is switched off, which makes this a run for a local player. No --now is given, so
  // the program's date follows the real clock. The closing "-" makes it read the script from
  // standard input.
  std::vector<std::string> args{kBinary, "--set", "backend.enabled=false", "--headless",  "--fast", "--max-seconds", "40",
                                "--data-dir", (scratch.path() / "data").string(),
                                "--pref",     "ADS_DISCLAIMER=1", "--pref", "PreLevelShow=1",
                                "--script",   "-"};
  std::string out, err;
  ASSERT_EQ(ChildProcess::Run(args, &out, &err, script, 90, kNoDisplay), 0) << err;
  // Complaints about a step name its script line, so that phrase must not occur.
  EXPECT_EQ(err.find("script line"), std::string::npos) << err;

  std::vector<json> trees;
  json prefs;
  std::istringstream in(out);
  // Listings are told from the preferences by their "screen" member. An unreadable line becomes a
  // discarded value, which has no such member and so never counts as a tree.
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    json j = json::parse(line, nullptr, false);
    if (j.contains("screen")) trees.push_back(j);
    else prefs = j;
  }
  // Seven Tree steps were scripted. This has to stop the test on a mismatch, because the checks
  // below index up to trees[6].
  ASSERT_EQ(trees.size(), 7u) << out;
  const char* screens[] = {"SplashScreen", "MainMenu",  "CategorySelection", "Gameplay",
                           "LevelSelection", "MainMenu", "MainMenu"};
  for (size_t i = 0; i < trees.size(); ++i) EXPECT_EQ(trees[i]["screen"], screens[i]) << "listing " << i;
  // Both panels are up in listing 1. The tap at 10.5 collects the reward and the Escape at 10.8
  // closes the welcome, so coming back to the menu in listing 5 must show neither.
  EXPECT_TRUE(Active(trees[1], "dailyRewardPanel"));
  EXPECT_TRUE(Active(trees[1], "tutorialPanel"));
  EXPECT_FALSE(Active(trees[5], "tutorialPanel"));
  EXPECT_FALSE(Active(trees[5], "dailyRewardPanel"));  // once a day
  // The digit follows the theme: bg_0 before the visit to the store, bg_2 after "Themes/2" was
  // applied there.
  EXPECT_EQ(SpriteOf(trees[5], "Background"), "bg_0");
  EXPECT_EQ(SpriteOf(trees[6], "Background"), "bg_2");
  // Going back from the store must bring the menu up and also take the store away.
  EXPECT_TRUE(Active(trees[6], "MainmenuScreen"));
  EXPECT_FALSE(Active(trees[6], "StoreScreen"));
  EXPECT_EQ(prefs["Theme"], 2);
  EXPECT_EQ(prefs["COINS_AMOUNT"], 50);
  // Set once the payouts popup has appeared, the one that the Escape at 17.4 closes.
  EXPECT_EQ(prefs["PayoutsShown"], 1);
  EXPECT_EQ(prefs["TutorialComplete"], 1);
  // Only the type is checked, as the moment depends on when the test runs.
  EXPECT_TRUE(prefs["LastRewardTime"].is_string());
  // This message is the result of backend.enabled=false and shows that the run really went without
  // a backend.
  EXPECT_NE(err.find("No online backend: playing as a local player"), std::string::npos) << err;
}

}  // namespace
