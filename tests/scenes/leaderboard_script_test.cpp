// The leaderboard end to end: the twinpix program, on a board of seed entries, logs in, wins a
// level, goes home and opens the leaderboard, which lists the player by name with the new score
// and the player's own photo.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"
#include "gameplay/level_templates.h"
#include "platform/backend/default_backend.h"
#include "platform/backend/embedded_backend.h"
#include "platform/resources/resources.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Used in three places that must agree: the device_id file, the player's key under UsersNew, and
// the sprite name expected for the player's picture at the end.
constexpr const char* kDevice = "0b5c2f1e-7d3a-4c55-9e21-5a8f3b6c1d42";

// The week's board as the weekly reset leaves it, beside the player's own record.
json Board() {
  json users = {{"Top Score 1", {{"Score", 45}, {"Name", "Brivo"}, {"AvatarIndex", 5}, {"Email", " "}}},
                {"Top Score 2", {{"Score", 36}, {"Name", "Orlina"}, {"AvatarIndex", 2}, {"Email", " "}}},
                {"Top Score 3", {{"Score", 27}, {"Name", "Tamsk"}, {"AvatarIndex", 7}, {"Email", " "}}}};
  // Thirteen filler records, keyed "Score 4" to "Score 16" with the same number as score (i = 13
  // gives key "Score 16", score 16). With the three top scores and the player that makes 17
  // records for ten places, so the lowest must drop off.
  for (int i = 1; i <= 13; ++i)
    users["Score " + std::to_string(i + 3)] = {{"Score", 3 + i}, {"Name", "User"}, {"AvatarIndex", i}, {"Email", " "}};
  // Score 20 matches the SCORE_AMOUNT=20 the run is given. One win makes it 21, which falls
  // between Tamsk's 27 and the best filler's 16, so the new place is unambiguous.
  users[kDevice] = {{"Name", "Zoe"}, {"Email", "zoe@example.com"}, {"BackUpEmail", ""}, {"Country", "Spain"},
                    {"AvatarIndex", 4}, {"Score", 20}};
  // LastResetDate is the same day as the run's LastResetDate preference; keep the two equal when
  // changing either.
  return {{"UsersNew", users}, {"ResetScore", {{"IsReset", false}}}, {"LastResetDate", "2026-12-21"}};
}

// Writes the board through an embedded backend opened in this process on the folder the program
// will use later. It returns void because ASSERT_TRUE needs that.
void Seed(const fs::path& data) {
  fs::create_directories(data);
  std::ofstream(data / "device_id") << kDevice << "\n";
  DefaultBackend::Install(OpenEmbeddedBackend(data.string(), {}));
  auto done = DefaultBackend::Services().DatabaseRoot().SetValue(Board());
  // Polls for completion at 1 ms steps, 10000 at most, so a write that never finishes fails the
  // test instead of hanging it.
  for (int i = 0; i < 10000 && !done.IsCompleted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(done.IsSucceeded());
  // Drops this process's backend before the program is started on the same folder.
  DefaultBackend::Reset();
}

// Looks at direct children only and gives null when none has the name. The node must have a
// "children" array, and the result points into it, so the parsed tree must outlive it.
const json* Child(const json& node, const std::string& name) {
  for (const auto& c : node["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

TEST(LeaderboardScriptTest, AWinShowsOnTheBoardOpenedFromTheMainMenu) {
  game_run::ScratchDir scratch("twinpix_leaderboard");
  ASSERT_TRUE(scratch.ok());
  ASSERT_TRUE(fs::exists(game_run::kBinary)) << "build the twinpix program first";
  const fs::path data = scratch.path() / "data";
  Seed(data);

  Resources::SetRoot(TWINPIX_ASSET_DIR);
  const LevelTemplate* level = LevelTemplates::Find("Anime", 0);
  ASSERT_TRUE(level);
  const fs::path shot = scratch.path() / "leaderboard.png";
  std::ostringstream s;
  s << game_run::ScriptLine(0.3, R"("do": "tap", "path": "**/CloseAdDisclaimer")")
    << game_run::ScriptLine(0.5, R"("do": "wait", "text": "Firebase User Loaded Successfully", "timeout": 40)");
  double at = 1.0;
  // Each spot is tapped once, even indices on the original and odd on the copy. Later steps are
  // timed from the final value of at (five spots would give 2.5), so they follow the level's spot
  // count.
  for (size_t i = 0; i < level->differences.size(); ++i, at += 0.3)
    s << game_run::ScriptLine(at, std::string(R"("do": "tap", "path": ")") +
                                      (i % 2 ? "**/CopyFrame/Copy/" : "**/OriginalFrame/Original/") +
                                      std::to_string(i) + "\"");
  s << game_run::ScriptLine(at, R"("do": "wait", "text": "SENDING SCORE:21", "timeout": 10)")
    << game_run::ScriptLine(at + 1.5, R"("do": "tap", "path": "**/GameWinText/**/OnClickHomeButton")")
    << game_run::ScriptLine(at + 3.5, R"("do": "tap", "path": "LevelSelection/**/TopBar/OnClick_playbtn")")
    << game_run::ScriptLine(at + 2, R"("do": "wait", "text": "Not eligible for daily reward yet!", "timeout": 20)");
  // The button takes taps 5 s after the menu opens; a tap while the panel is up lands on it.
  for (double t = at + 8; t < at + 14; t += 2)
    s << game_run::ScriptLine(t, R"("do": "tap", "path": "**/LeaderboardButton")");
  s << game_run::ScriptLine(at + 14, R"("do": "wait", "text": "POPULATE NEW LEADERBOARD", "timeout": 20)")
    << game_run::ScriptLine(at + 15, R"("do": "screenshot", "file": ")" + shot.string() + "\"")
    << game_run::ScriptLine(at + 15, R"("do": "tree")") << game_run::ScriptLine(at + 15, R"("do": "quit")");

  std::string out, err;
  // LastRewardTime is one hour before --now, which fits the "Not eligible for daily reward yet!"
  // line the script waits for.
  ASSERT_EQ(ChildProcess::Run({game_run::kBinary, "--headless", "--max-seconds", "120", "--data-dir", data.string(),
                               "--start-screen", "Gameplay", "--now", "2026-12-22T12:00:00Z", "--pref",
                               "SCORE_AMOUNT=20", "--pref", "LastResetDate=2026-12-21", "--pref", "PreLevelShow=1",
                               "--pref", "RatedAlready=1", "--pref", "TutorialComplete=1", "--pref",
                               "LastRewardTime=2026-12-22T11:00:00Z", "--script", "-"},
                              &out, &err, s.str(), 120, game_run::kNoDisplay),
            0)
      << err;
  EXPECT_EQ(err.find("timed out"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(shot));
  // The script asks for one tree, so only the first output line is parsed. Bad JSON gives a
  // discarded value rather than an exception.
  const json tree = json::parse(out.substr(0, out.find('\n')), nullptr, false);
  const json* rows = game_run::FindNode(tree["tree"], "Rows");
  ASSERT_TRUE(rows) << "on " << tree.value("screen", "?") << "\n" << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);

  // Every shown row, place by place: name, score and the picture's name.
  std::vector<std::string> shown;
  std::string ownPicture;
  for (int place = 1; place <= 10; ++place) {
    const json* row = Child(*rows, "Row" + std::to_string(place));
    ASSERT_TRUE(row);
    // All ten rows must exist, but an inactive one is not counted as shown.
    if (!(*row)["active"].get<bool>()) continue;
    const std::string name = (*Child(*row, "TxtUserName"))["text"];
    shown.push_back(name + " " + (*Child(*row, "TxtScore"))["text"].get<std::string>());
    if (name == "Zoe") ownPicture = (*Child(*Child(*row, "Ring"), "AvatarImage"))["sprite"].get<std::string>();
  }
  // Four named players leave six places, filled by scores 16 down to 11; 10 to 4 are cut.
  EXPECT_EQ(shown, (std::vector<std::string>{"Brivo 45", "Orlina 36", "Tamsk 27", "Zoe 21", "User 16", "User 15",
                                             "User 14", "User 13", "User 12", "User 11"}));
  EXPECT_EQ(ownPicture, kDevice) << "the player's own stored picture, found by the record's key";
}

}  // namespace
