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
  // Push keys sort in creation order; the archive was written in ascending score.
  std::vector<std::string> keys;
  for (const auto& [k, v] : winners.items()) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  std::vector<int> scores;
  for (const auto& k : keys) scores.push_back(winners[k]["Score"].get<int>());
  return scores;
}

bool OnlySeeds(const json& users) {
  if (!users.is_object() || users.size() != 16) return false;
  for (const auto& [k, v] : users.items())
    if (k.rfind("Top Score ", 0) != 0 && k.rfind("Score ", 0) != 0) return false;
  return users["Top Score 1"] == json{{"Score", 45}, {"Name", "Brivo"}, {"AvatarIndex", 5}, {"Email", " "}};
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
      EXPECT_TRUE(OnlySeeds(all["UsersNew"])) << all["UsersNew"].dump();
      EXPECT_EQ(all["ResetScore"]["IsReset"], true);
      EXPECT_EQ(all["ResetScore"]["Stage"], "done");
      EXPECT_EQ(all["LastResetDate"], Clock::FormatDate(now));
      EXPECT_EQ(seen.zeroed, 1);
      // The local list is the archive, read back after the reset.
      ASSERT_EQ(seen.winners.size(), c.archived.size());
      EXPECT_EQ(seen.winners.back().score, c.archived.back());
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

// The game server hides other players' addresses: with the backend saying so the reset archives
// them with an empty one; otherwise a record without "Email" still ends the check at the copy.
TEST_F(WeeklyCycleTest, RecordsWithoutAddressesResetOnlyWhereTheServerHidesThem) {
  for (const bool hidden : {false, true}) {
    json users = Players(12);
    for (auto& [k, v] : users.items()) v.erase("Email");
    Put("/UsersNew", users);
    Put("/WinnersNew", nullptr);
    Put("/ResetScore", json{{"IsReset", false}});
    Seen seen;
    EXPECT_EQ(RunCheck(Check(backend_, "me", At("2026-12-28T09:00:00"), seen, {}, hidden)), hidden);
    const json winners = Get(backend_, "/WinnersNew");
    if (!hidden) {
      EXPECT_TRUE(winners.is_null()) << winners.dump();
      EXPECT_EQ(Get(backend_, "/ResetScore/Stage"), "archive");
      continue;
    }
    ASSERT_EQ(winners.size(), 10u);
    for (const auto& [k, v] : winners.items()) EXPECT_EQ(v["Email"], "") << k;
    EXPECT_TRUE(OnlySeeds(Get(backend_, "/UsersNew")));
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
    EXPECT_TRUE(OnlySeeds(all["UsersNew"]));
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
    EXPECT_TRUE(OnlySeeds(all["UsersNew"]));
    EXPECT_EQ(all["ResetScore"]["Stage"], "done");
  }

  // Left by a device that never comes back: another one takes it up once the lease has run out.
  Wait(backend_.DatabaseRoot().SetValue(
      json{{"ResetScore", {{"IsReset", false}}}, {"LastResetDate", "2026-12-21"}, {"UsersNew", Players(25)}}));
  Seen gone, later;
  RunCheck(Check(backend_, "gone", monday, gone, [](const std::string& s) { return s == "archived"; }));
  ASSERT_TRUE(RunCheck(Check(backend_, "other", monday + std::chrono::minutes(5), later)));
  EXPECT_EQ(later.resets, 1);
  EXPECT_TRUE(OnlySeeds(Get(backend_, "/UsersNew")));
  EXPECT_EQ(Get(backend_, "/WinnersNew").size(), 10u);
}

TEST(WorldTimeTest, MondayOfAWeek) {
  EXPECT_EQ(WeeklyCycle::MondayOf(At("2026-12-28T00:00:00")), "2026-12-28");
  EXPECT_EQ(WeeklyCycle::MondayOf(At("2027-01-03T23:59:59")), "2026-12-28");
  EXPECT_EQ(WeeklyCycle::MondayOf(At("2026-12-27T23:59:59")), "2026-12-21");
}

}  // namespace
