// The real programs end to end: a fresh data folder registers and logs in with nothing but the
// game; on a Monday with 25 players imported by the operator tool, the run archives the ten best,
// leaves the seed entries and flags the reset, and the tool shows it all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "fixtures/child_process.h"
#include "fixtures/game_run.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const std::string kDb = std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-db";

class DoneWhenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(fs::exists(game_run::kBinary) && fs::exists(kDb)) << "build twinpix and twinpix-db first";
  }
  // A headless run until the log shows `until`, then a clean quit.
  std::string Play(const std::string& now, const std::string& until) {
    ChildProcess game;
    EXPECT_TRUE(game.Start({game_run::kBinary, "--headless", "--data-dir", data_.string(), "--now", now,
                            "--start-screen", "Demo", "--max-seconds", "60"},
                           "", game_run::kNoDisplay));
    EXPECT_TRUE(game.WaitForStderr(until, 60)) << game.err();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(30), 0) << game.err();
    return game.err();
  }
  json Db(std::vector<std::string> args) {
    args.insert(args.begin(), {kDb, "--data-dir", data_.string()});
    std::string out, err;
    EXPECT_EQ(ChildProcess::Run(args, &out, &err), 0) << err;
    return json::parse(out, nullptr, false);
  }

  game_run::ScratchDir scratch_{"twinpix_backend"};
  fs::path data_ = scratch_.path() / "data";
};

TEST_F(DoneWhenTest, FreshInstallLogsInAndAMondayArchivesTheTenBest) {
  // A Wednesday: register and log in.
  std::string err = Play("2026-12-23T10:00:00", "Firebase User Loaded Successfully ");
  EXPECT_NE(err.find("Firebase User Loading Sample "), std::string::npos);
  EXPECT_NE(err.find("IS NOT MONDAY"), std::string::npos);
  std::ifstream idFile(data_ / "device_id");
  std::string id;
  std::getline(idFile, id);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Db({"get", "/UsersNew/" + id + "/Email"}), "Email");
  EXPECT_EQ(Db({"get", "/ResetScore/IsReset"}), false);

  // The operator seeds the board with 25 players beside the device's own record.
  json players = json::object();
  for (int i = 0; i < 25; ++i)
    players["player-" + std::to_string(100 + i)] = {
        {"Name", "Player " + std::to_string(i)}, {"Email", "p" + std::to_string(i) + "@example.com"},
        {"AvatarIndex", i % 16}, {"Score", 10 + i * 2}, {"BackUpEmail", ""}, {"Country", "Spain"}};
  for (const auto& [key, value] : players.items()) {
    std::ofstream(scratch_.path() / "player.json") << value.dump();
    Db({"import", "/UsersNew/" + key, (scratch_.path() / "player.json").string()});
  }

  // The next Monday: a returning device that runs the reset.
  err = Play("2026-12-28T09:30:00", "Setting TOP SCORES");
  EXPECT_NE(err.find("RESETTINGS......."), std::string::npos);
  EXPECT_EQ(err.find("Firebase User Loading Sample "), std::string::npos);

  // The ten best, each under its record's key; every player keeps the record, at score 0.
  const json winners = Db({"export", "/WinnersNew"});
  ASSERT_EQ(winners.size(), 10u) << winners.dump();
  for (int i = 15; i < 25; ++i) {
    const std::string key = "player-" + std::to_string(100 + i);
    EXPECT_EQ(winners.value(key, json()), (json{{"Score", 10 + i * 2}, {"Name", "Player " + std::to_string(i)},
                                  {"AvatarIndex", i % 16}, {"Email", "p" + std::to_string(i) + "@example.com"}}))
        << key;
  }

  const json users = Db({"export", "/UsersNew"});
  for (const auto& [k, v] : players.items()) {
    json expected = v;
    expected["Score"] = 0;
    EXPECT_EQ(users.value(k, json()), expected) << k;
  }
  EXPECT_TRUE(users.contains("Top Score 1") && users.contains("Top Score 3") && users.contains("Score 16"));
  EXPECT_EQ(users[id]["Email"], "Email");
  EXPECT_EQ(Db({"get", "/ResetScore/IsReset"}), true);
  EXPECT_EQ(Db({"get", "/LastResetDate"}), "2026-12-28");
}

}  // namespace
