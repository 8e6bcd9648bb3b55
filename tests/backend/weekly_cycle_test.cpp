// The weekly check against an embedded backend: the table of weeks, two devices racing for one
// Monday's claim, and checks that stop between the claim and the clearing.
#include "backend/weekly_cycle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fixtures/remove_tree.h"
#include "platform/backend/embedded_backend.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

using json = nlohmann::json;

namespace {

Clock::TimePoint At(const char* iso) {
  Clock::TimePoint t;
  EXPECT_TRUE(Clock::ParseIso8601(iso, t)) << iso;
  return t;
}

json Players(int count, int scoreStep = 3) {
  json users = json::object();
  for (int i = 0; i < count; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "p%02d", i);
    users[key] = {{"Name", "Player " + std::to_string(i)}, {"Email", std::string(key) + "@example.com"},
                  {"AvatarIndex", i % 16}, {"Score", (i + 1) * scoreStep}, {"BackUpEmail", ""}};
  }
  return users;
}

// What a check handed to the main thread.
struct Seen {
  int resets = 0;
  int zeroed = 0;
  std::vector<WinnerRecord> winners;
  std::optional<std::string> shouldReset;
};

class WeeklyCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (std::filesystem::path(TWINPIX_BINARY_DIR) / "test-tmp" / "weekly" /
            (std::string(info->test_suite_name()) + "." + info->name()))
               .string();
    std::filesystem::remove_all(dir_);
    Log::SetConsoleEnabled(false);
    backend_ = Open();
  }
  void TearDown() override {
    backend_ = BackendServices{};
    MainThreadQueue::Drain();
    RemoveTreeWhenFree(dir_);
  }
  BackendServices Open() {
    EmbeddedBackendOptions o;
    o.fullSync = false;
    return OpenEmbeddedBackend(dir_, o);
  }

  template <class T>
  static BackendTask<T> Wait(BackendTask<T> t) {
    for (int i = 0; i < 30000 && !t.IsCompleted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(t.IsCompleted());
    return t;
  }
  json Get(const BackendServices& b, const std::string& path) {
    return Wait(b.DatabaseRoot().Child(path).GetValue()).Result().Value();
  }
  void Put(const std::string& path, json v) { ASSERT_TRUE(Wait(backend_.DatabaseRoot().Child(path).SetValue(v)).IsSucceeded()); }

  // A check of `device` at world time `now`. The seeds are written as the manager's main-thread
  // step would, before the check's own task is awaited.
  std::shared_ptr<WeeklyCycle> Check(const BackendServices& b, const std::string& device, Clock::TimePoint now,
                                     Seen& seen, std::function<bool(const std::string&)> interrupt = {},
                                     bool addressesHidden = false) {
    WeeklyCycle::Options o;
    o.addressesHidden = addressesHidden;
    o.root = b.DatabaseRoot();
    o.deviceId = device;
    o.lastResetDate = "2026-01-01";
    o.deviceToday = Clock::FormatDate(now);
    o.worldTime = [now](WeeklyCycle::WorldTimeAnswer answer) { answer(now); };
    o.shouldResetScore = [&seen](const std::string& d) { seen.shouldReset = d; };
    o.zeroScores = [&seen] { ++seen.zeroed; };
    o.winners = [&seen](const std::vector<WinnerRecord>& w) { seen.winners = w; };
    o.resetDone = [&seen, root = b.DatabaseRoot()] {
      ++seen.resets;
      Wait(WeeklyCycle::WriteSeeds(root, std::vector<int>(13, 5)));
    };
    o.interrupt = std::move(interrupt);
    return std::make_shared<WeeklyCycle>(std::move(o));
  }
  // Runs the check to its end and the main-thread work it handed over.
  bool RunCheck(const std::shared_ptr<WeeklyCycle>& cycle) {
    BackendDone done = cycle->Run();
    Wait(done);
    MainThreadQueue::Drain();
    return done.IsSucceeded();
  }

  std::string dir_;
  BackendServices backend_;
};

std::vector<int> ArchivedScores(const json& winners) {
  std::vector<int> scores;
  for (const auto& [k, v] : winners.items()) scores.push_back(v["Score"].get<int>());
  std::sort(scores.begin(), scores.end());
  return scores;
}

bool IsSeed(const std::string& key) { return key.rfind("Top Score ", 0) == 0 || key.rfind("Score ", 0) == 0; }

// The board after a reset: the seed entries, and every player of `players` with all its fields
// but a score of 0.
::testing::AssertionResult ResetBoard(const json& users, const json& players) {
  if (!users.is_object()) return ::testing::AssertionFailure() << "no board: " << users.dump();
  int seeds = 0;
  for (const auto& [k, v] : users.items()) seeds += IsSeed(k);
  if (seeds != 16) return ::testing::AssertionFailure() << seeds << " seed entries";
  if (users["Top Score 1"] != json{{"Score", 45}, {"Name", "Brivo"}, {"AvatarIndex", 5}, {"Email", " "}})
    return ::testing::AssertionFailure() << users["Top Score 1"].dump();
  for (const auto& [k, v] : players.items()) {
    json expected = v;
    expected["Score"] = 0;
    if (!users.contains(k) || users[k] != expected)
      return ::testing::AssertionFailure() << k << ": " << (users.contains(k) ? users[k].dump() : "gone");
  }
  if (users.size() != 16 + players.size()) return ::testing::AssertionFailure() << users.size() << " entries";
  return ::testing::AssertionSuccess();
}

TEST_F(WeeklyCycleTest, Weeks) {
  struct Case {
    const char* name;
    const char* now;
    json resetScore;
    json lastResetDate;
    int players;
    bool resets;
    std::vector<int> archived;  // when it resets
  } cases[] = {
      {"NotMondayRearms", "2026-12-23T10:00:00", {{"IsReset", true}, {"Monday", "2026-12-21"}, {"Stage", "done"}},
       "2026-12-21", 12, false, {}},
      {"MondayArmed", "2026-12-28T00:00:05", {{"IsReset", false}}, "2026-12-21", 12, true,
       {9, 12, 15, 18, 21, 24, 27, 30, 33, 36}},
      {"MondayAlreadyReset", "2026-12-28T18:00:00", {{"IsReset", true}, {"Monday", "2026-12-28"}, {"Stage", "done"}},
       "2026-12-28", 12, false, {}},
      {"FewerThanTenPlayers", "2026-12-28T09:00:00", {{"IsReset", false}}, "2026-12-21", 4, true, {3, 6, 9, 12}},
      // No check ran between the Mondays: the flag is still up from last week.
      {"NoCheckBetweenMondays", "2026-12-28T09:00:00", {{"IsReset", true}, {"Monday", "2026-12-21"}, {"Stage", "done"}},
       "2026-12-21", 12, true, {9, 12, 15, 18, 21, 24, 27, 30, 33, 36}},
      // A tree from before claims recorded their Monday: the last reset date decides.
      {"NoCheckBetweenMondaysOlderTree", "2026-12-28T09:00:00", {{"IsReset", true}}, "2026-12-21", 3, true, {3, 6, 9}},
      {"AlreadyResetOlderTree", "2026-12-28T09:00:00", {{"IsReset", true}}, "2026-12-28", 3, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Wait(backend_.DatabaseRoot().SetValue(json{{"ResetScore", c.resetScore},
                                                {"LastResetDate", c.lastResetDate},
                                                {"UsersNew", Players(c.players)},
                                                {"WinnersNew", {{"-old", {{"Score", 1}, {"Name", "Old"}, {"AvatarIndex", 0}, {"Email", "o@x"}}}}}}));
    Seen seen;
    const Clock::TimePoint now = At(c.now);
    ASSERT_TRUE(RunCheck(Check(backend_, "me", now, seen)));
    const json all = Get(backend_, "/");
    EXPECT_EQ(seen.resets, c.resets ? 1 : 0);
    if (c.resets) {
      EXPECT_EQ(ArchivedScores(all["WinnersNew"]), c.archived);
      // Each winner under its record's key, with its name and address.
      for (const auto& [k, v] : all["WinnersNew"].items()) {
        const json player = Players(c.players)[k];
        EXPECT_EQ(v, (json{{"Score", player["Score"]}, {"Name", player["Name"]}, {"AvatarIndex", player["AvatarIndex"]},
                           {"Email", player["Email"]}}))
            << k;
      }
      EXPECT_TRUE(ResetBoard(all["UsersNew"], Players(c.players)));
      EXPECT_EQ(all["ResetScore"]["IsReset"], true);
      EXPECT_EQ(all["ResetScore"]["Stage"], "done");
      EXPECT_EQ(all["LastResetDate"], Clock::FormatDate(now));
      EXPECT_EQ(seen.zeroed, 1);
      // The local list is the archive, read back after the reset.
      ASSERT_EQ(seen.winners.size(), c.archived.size());
      EXPECT_EQ(seen.winners.back().score, c.archived.back());
      EXPECT_TRUE(Players(c.players).contains(seen.winners.back().ID)) << seen.winners.back().ID;
    } else {
      EXPECT_EQ(all["UsersNew"], Players(c.players));
      EXPECT_EQ(all["WinnersNew"].size(), 1u);
      EXPECT_EQ(all["ResetScore"]["IsReset"], Clock::DayOfWeek(now) == 1);
      EXPECT_EQ(seen.winners.size(), 1u);
    }
  }
}

TEST_F(WeeklyCycleTest, EqualScoresAtTheBoundaryTakeTheGreaterKeys) {
  json users = Players(12);
  for (auto& [k, v] : users.items()) v["Score"] = 10;
  users["p11"]["Score"] = 50;  // one clear winner, then eleven at 10 for nine places
  Put("/UsersNew", users);
  Put("/ResetScore/IsReset", false);
  Seen seen;
  ASSERT_TRUE(RunCheck(Check(backend_, "me", At("2026-12-28T09:00:00"), seen)));
  std::vector<std::string> names;
  for (const auto& w : seen.winners) names.push_back(w.username);
  EXPECT_EQ(names, (std::vector<std::string>{"Player 2", "Player 3", "Player 4", "Player 5", "Player 6", "Player 7",
                                             "Player 8", "Player 9", "Player 10", "Player 11"}));
}

// A record may hold no more than a score (a device's score write after the reset, say): the ten
// best scores are archived whatever else their records lack, and the check ends, on both kinds of
// backend. A record whose score is no number is no contender.
TEST_F(WeeklyCycleTest, RecordsWithOnlyAScoreAreArchivedAndTheCheckEnds) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    json users = Players(12);
    users["p03"] = {{"Score", 100}};                       // only a score
    users["p04"].erase("Name");                            // no name
    users["p05"].erase("Email");                           // no address
    users["zz"] = {{"Score", "lots"}, {"Name", "Cheat"}};  // sorts after every number
    Put("/UsersNew", users);
    Put("/WinnersNew", json{{"-old", {{"Score", 1}, {"Name", "Old"}, {"AvatarIndex", 0}, {"Email", "o@x"}}}});
    Put("/ResetScore", json{{"IsReset", false}});
    LogCapture log;
    Seen seen;
    EXPECT_TRUE(RunCheck(Check(backend_, "me", At("2026-12-28T09:00:00"), seen, {}, hidden)));
    EXPECT_EQ(log.Count("Weekly check failed"), 0);
    const json winners = Get(backend_, "/WinnersNew");
    ASSERT_EQ(winners.size(), 10u) << winners.dump();
    EXPECT_EQ(ArchivedScores(winners), (std::vector<int>{9, 15, 18, 21, 24, 27, 30, 33, 36, 100}));
    EXPECT_EQ(winners["p03"], (json{{"Score", 100}, {"Name", ""}, {"AvatarIndex", 0}, {"Email", ""}}));
    EXPECT_EQ(winners["p04"]["Name"], "");
    EXPECT_EQ(winners["p05"]["Email"], "");
    EXPECT_EQ(winners["p04"]["Email"], "p04@example.com");
    EXPECT_FALSE(winners.contains("zz"));
    ASSERT_FALSE(seen.winners.empty());
    EXPECT_EQ(seen.winners.back().ID, "p03");  // ascending, as archived
    EXPECT_EQ(seen.winners.back().username, "");
    EXPECT_EQ(Get(backend_, "/ResetScore/Stage"), "done");
    // The game server lets the reset remove other players' records, not write them.
    EXPECT_EQ(Get(backend_, "/UsersNew/p03"), (hidden ? json() : json{{"Score", 0}}));
  }
}

// Every way the check can fail says so in the log.
TEST_F(WeeklyCycleTest, EveryFailureIsLogged) {
  struct Case {
    const char* name;
    json resetScore;
    bool worldTime;
    const char* says;
  } cases[] = {
      {"NoFlag", nullptr, true, "ResetScore/IsReset is missing or not a boolean"},
      {"FlagNotABoolean", json{{"IsReset", "yes"}}, true, "ResetScore/IsReset is missing or not a boolean"},
      {"NoWorldTime", json{{"IsReset", false}}, false, "Weekly check failed: world time unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put("/ResetScore", c.resetScore);
    Put("/UsersNew", Players(3));
    LogCapture log;
    Seen seen;
    auto cycle = Check(backend_, "me", At("2026-12-28T09:00:00"), seen);
    if (!c.worldTime) {
      WeeklyCycle::Options o;
      o.root = backend_.DatabaseRoot();
      o.deviceId = "me";
      o.deviceToday = "2026-12-28";
      o.worldTime = [](WeeklyCycle::WorldTimeAnswer answer) { answer(std::nullopt); };
      cycle = std::make_shared<WeeklyCycle>(std::move(o));
    }
    EXPECT_FALSE(RunCheck(cycle));
    EXPECT_TRUE(log.Contains(c.says));
    EXPECT_TRUE(log.Contains("Weekly check failed"));
    EXPECT_EQ(Get(backend_, "/UsersNew"), Players(3));
  }
}

TEST_F(WeeklyCycleTest, TwoDevicesOnOneMondayGiveOneReset) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Wait(backend_.DatabaseRoot().SetValue(
        json{{"ResetScore", {{"IsReset", false}}}, {"LastResetDate", "2026-12-21"}, {"UsersNew", Players(25)}}));
    BackendServices other = Open();  // another client of the same store, with its own thread
    Seen a, b;
    const Clock::TimePoint now = At("2026-12-28T08:00:00");
    auto ca = Check(backend_, "device-a", now, a);
    auto cb = Check(other, "device-b", now, b);
    BackendDone da = ca->Run(), db = cb->Run();
    Wait(da);
    Wait(db);
    MainThreadQueue::Drain();
    EXPECT_EQ(a.resets + b.resets, 1);
    const json all = Get(backend_, "/");
    EXPECT_EQ(all["WinnersNew"].size(), 10u);
    EXPECT_EQ(ArchivedScores(all["WinnersNew"]), (std::vector<int>{48, 51, 54, 57, 60, 63, 66, 69, 72, 75}));
    EXPECT_TRUE(ResetBoard(all["UsersNew"], Players(25)));
  }
}

TEST_F(WeeklyCycleTest, AResetStoppedAfterTheClaimIsFinishedByALaterCheck) {
  const Clock::TimePoint monday = At("2026-12-28T08:00:00");
  for (const char* step : {"claimed", "archived", "cleared"}) {
    SCOPED_TRACE(step);
    Wait(backend_.DatabaseRoot().SetValue(
        json{{"ResetScore", {{"IsReset", false}}}, {"LastResetDate", "2026-12-21"}, {"UsersNew", Players(25)}}));
    Seen first;
    EXPECT_FALSE(RunCheck(Check(backend_, "me", monday, first, [step](const std::string& s) { return s == step; })));
    EXPECT_EQ(first.resets, 0);
    EXPECT_EQ(Get(backend_, "/ResetScore/IsReset"), true);

    // Another device within the claim's lease leaves it alone.
    Seen other;
    ASSERT_TRUE(RunCheck(Check(backend_, "other", monday + std::chrono::seconds(30), other)));
    EXPECT_EQ(other.resets, 0);

    // The same device, restarted (a new client of the store), finishes where it stopped.
    backend_ = BackendServices{};
    backend_ = Open();
    Seen again;
    ASSERT_TRUE(RunCheck(Check(backend_, "me", monday + std::chrono::minutes(1), again)));
    EXPECT_EQ(again.resets, 1);
    const json all = Get(backend_, "/");
    EXPECT_EQ(ArchivedScores(all["WinnersNew"]), (std::vector<int>{48, 51, 54, 57, 60, 63, 66, 69, 72, 75}));
    EXPECT_TRUE(ResetBoard(all["UsersNew"], Players(25)));
    EXPECT_EQ(all["ResetScore"]["Stage"], "done");
  }

  // Left by a device that never comes back: another one takes it up once the lease has run out.
  Wait(backend_.DatabaseRoot().SetValue(
      json{{"ResetScore", {{"IsReset", false}}}, {"LastResetDate", "2026-12-21"}, {"UsersNew", Players(25)}}));
  Seen gone, later;
  RunCheck(Check(backend_, "gone", monday, gone, [](const std::string& s) { return s == "archived"; }));
  ASSERT_TRUE(RunCheck(Check(backend_, "other", monday + std::chrono::minutes(5), later)));
  EXPECT_EQ(later.resets, 1);
  EXPECT_TRUE(ResetBoard(Get(backend_, "/UsersNew"), Players(25)));
  EXPECT_EQ(Get(backend_, "/WinnersNew").size(), 10u);
}

// A reset left unfinished is taken up on its own Monday only: on a later day it is logged and
// left alone, so the scores earned since that Monday stay, and the next Monday resets as usual.
TEST_F(WeeklyCycleTest, AStalledResetIsNotFinishedLaterInTheWeek) {
  const Clock::TimePoint monday = At("2026-12-28T08:00:00");
  for (const char* step : {"claimed", "archived", "cleared"}) {
    SCOPED_TRACE(step);
    Wait(backend_.DatabaseRoot().SetValue(json{{"ResetScore", {{"IsReset", false}}},
                                                {"LastResetDate", "2026-12-21"},
                                                {"UsersNew", Players(12)},
                                                {"WinnersNew", nullptr}}));
    Seen first;
    EXPECT_FALSE(RunCheck(Check(backend_, "me", monday, first, [step](const std::string& s) { return s == step; })));
    const json lastReset = Get(backend_, "/LastResetDate");
    Put("/UsersNew/p00/Score", 500);  // earned on Tuesday

    LogCapture log;
    Seen wednesday;
    ASSERT_TRUE(RunCheck(Check(backend_, "me", At("2026-12-30T10:00:00"), wednesday)));
    EXPECT_EQ(wednesday.resets, 0);
    EXPECT_TRUE(log.Contains("The reset of 2026-12-28 was left unfinished"));
    EXPECT_EQ(Get(backend_, "/UsersNew/p00/Score"), 500);
    EXPECT_EQ(Get(backend_, "/LastResetDate"), lastReset);
    EXPECT_EQ(Get(backend_, "/ResetScore/IsReset"), false);

    Seen next;
    ASSERT_TRUE(RunCheck(Check(backend_, "other", At("2027-01-04T08:00:00"), next)));
    EXPECT_EQ(next.resets, 1);
    EXPECT_EQ(Get(backend_, "/WinnersNew/p00/Score"), 500);
    EXPECT_EQ(Get(backend_, "/LastResetDate"), "2027-01-04");
  }
}

TEST(WorldTimeTest, MondayOfAWeek) {
  EXPECT_EQ(WeeklyCycle::MondayOf(At("2026-12-28T00:00:00")), "2026-12-28");
  EXPECT_EQ(WeeklyCycle::MondayOf(At("2027-01-03T23:59:59")), "2026-12-28");
  EXPECT_EQ(WeeklyCycle::MondayOf(At("2026-12-27T23:59:59")), "2026-12-21");
}

}  // namespace
