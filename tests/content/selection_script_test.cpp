// The real program, headless and scripted: category selection, a tile, the level, and back.
#include <gtest/gtest.h>
#include <stdlib.h>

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

// Each test starts the game binary as a child process, hands it a script of JSON commands and
// checks the JSON lines it prints. RunScript builds the command line around the scratch directory
// and returns the parsed answers in printed order; TitleOf then picks the heading out of a tree
// answer. Two runs inside one test share the same data directory, while each test gets its own
// fixture object.
class SelectionScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  }

  // Runs a script; the JSON lines it printed.
  std::vector<json> RunScript(const std::vector<std::string>& extra, const std::string& script) {
    std::vector<std::string> args{kBinary,      "--headless", "--fast", "--max-seconds", "60",
                                  "--data-dir", (dir_ / "data").string(), "--script", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string out, err;
    // A non-zero exit is recorded with the child's stderr, but parsing goes on, since gtest's
    // ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(ChildProcess::Run(args, &out, &err, script, 60, kNoDisplay), 0) << err;
    std::vector<json> lines;
    std::istringstream in(out);
    // Exceptions are off in the parser, so a line that is not JSON becomes a discarded value. It
    // still counts in the result, and a stray print then breaks the callers' size check.
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
    return lines;
  }
  static std::string TitleOf(const json& tree) {
    // A tree without a Title gives an empty string, so the caller's comparison fails instead of a
    // null pointer being read.
    const json* title = FindNode(tree["tree"], "Title");
    return title ? title->value("text", "") : "";
  }

  game_run::ScratchDir scratch_{"twinpix_selection"};
  // Refers into scratch_, so it has to stay declared after it: members are initialized in
  // declaration order.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(SelectionScriptTest, CategoryTileLevelAndBack) {
  const std::string script =
      "{\"at\": 0.5, \"do\": \"tree\"}\n"
      "{\"at\": 0.6, \"do\": \"tap\", \"path\": \"**/categoryImage_2\"}\n"
      "{\"at\": 0.9, \"do\": \"tap\", \"path\": \"**/playbuttonlifestyle\"}\n"
      "{\"at\": 1.5, \"do\": \"tree\"}\n"
      "{\"at\": 1.6, \"do\": \"tap\", \"path\": \"**/All_parents/Row0/1\"}\n"
      "{\"at\": 3.5, \"do\": \"tree\"}\n"
      "{\"at\": 4.0, \"do\": \"tap\", \"path\": \"**/OnClickSettingScreen\"}\n"
      "{\"at\": 4.6, \"do\": \"tap\", \"path\": \"**/SettingScreen/Card/OnClickHomeButton\"}\n"
      "{\"at\": 5.5, \"do\": \"tree\"}\n"
      "{\"do\": \"prefs\"}\n"
      "{\"do\": \"quit\"}\n";
  auto lines = RunScript({"--start-screen", "CategorySelection", "--pref", "ADS_DISCLAIMER=1", "--pref",
                          "PreLevelShow=1", "--pref", "RatedAlready=1"},
                         script);
  // Four tree commands and one prefs command answer with a line each; taps and quit add none. The
  // check is fatal because the lines below index up to 4.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["screen"], "CategorySelection");
  EXPECT_EQ(lines[1]["screen"], "LevelSelection");
  EXPECT_EQ(TitleOf(lines[1]), "Lifestyle");
  EXPECT_EQ(lines[2]["screen"], "Gameplay");
  EXPECT_EQ(lines[3]["screen"], "LevelSelection");
  EXPECT_EQ(TitleOf(lines[3]), "Lifestyle");  // the choice holds for the run
  EXPECT_EQ(lines[4]["selectedLevel"], 1);
  EXPECT_EQ(lines[4]["PreviewOnly"], 0);
}

// A new run starts with "Anime"; the main menu, opened first, brings the long-lived objects.
TEST_F(SelectionScriptTest, NewRunStartsWithAnimeAndMainMenuOpensFirst) {
  auto grid = RunScript({"--start-screen", "LevelSelection"}, "{\"at\": 0.5, \"do\": \"tree\"}\n{\"do\": \"quit\"}\n");
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(grid[0]["screen"], "LevelSelection");
  EXPECT_EQ(TitleOf(grid[0]), "Anime");

  auto menu = RunScript({"--start-screen", "MainMenu"}, "{\"at\": 0.5, \"do\": \"tree\"}\n{\"do\": \"quit\"}\n");
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0]["screen"], "MainMenu");
  // The long-lived objects came with that first screen.
  EXPECT_NE(FindNode(menu[0]["tree"], "Sound_Manager"), nullptr);
}

}  // namespace
