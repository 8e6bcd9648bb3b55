// The wallet, level analytics and the Monday rule of score submission.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "backend/firebase_events_manager.h"
#include "backend/firebase_manager.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"

namespace {

struct WalletTest : ::testing::Test {
  std::unique_ptr<Engine> engine;
  CoinsManager* coins = nullptr;
  void SetUp() override {
    PlayerPrefs::Close();
    engine = std::make_unique<Engine>();
    coins = GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
  }
  void TearDown() override {
    engine.reset();
    Clock::UseSystemClock();
  }
};

TEST_F(WalletTest, OperationsReadAndWriteTheStore) {
  struct Step {
    const char* op;
    int arg;
    int coins, score;
  };
  const Step steps[] = {
      {"AddCoins", 50, 50, 0}, {"RemoveCoins", 100, -50, 0}, {"AddCoins", 150, 100, 0},
      {"AddScore", 0, 100, 1}, {"AddScore", 0, 100, 2},      {"SetScore", 7, 100, 7},
      {"ResetScore", 0, 100, 0},
  };
  LogCapture log;
  for (const Step& s : steps) {
    std::string op = s.op;
    if (op == "AddCoins") coins->AddCoins(s.arg);
    else if (op == "RemoveCoins") coins->RemoveCoins(s.arg);
    else if (op == "AddScore") coins->AddScore();
    else if (op == "SetScore") coins->SetScore(s.arg);
    else coins->ResetScore();
    EXPECT_EQ(coins->GetCoins(), s.coins) << op;
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), s.coins) << op;
    EXPECT_EQ(coins->GetScore(), s.score) << op;
  }
  EXPECT_TRUE(log.Has(LogLevel::Info, "RESETTING SCORE"));
  // A later copy takes over.
  auto* later = GameObject::Create("CoinsManager2")->AddComponent<CoinsManager>();
  EXPECT_EQ(CoinsManager::Instance.get(), later);
}

// A balance at the edge of the int range stays there: a win at 2147483647 coins must not leave the
// player with -2147483599.
TEST_F(WalletTest, BalancesSaturateInsteadOfWrappingRound) {
  const int kMax = 2147483647, kMin = -2147483647 - 1;
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, kMax);
  coins->AddCoins(50);
  EXPECT_EQ(coins->GetCoins(), kMax);
  coins->RemoveCoins(100);
  EXPECT_EQ(coins->GetCoins(), kMax - 100);
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, kMin + 10);
  coins->RemoveCoins(100);
  EXPECT_EQ(coins->GetCoins(), kMin);
  coins->RemoveCoins(kMin);  // minus the smallest int is one more than the largest
  EXPECT_EQ(coins->GetCoins(), 0);
  coins->SetScore(kMax);
  coins->AddScore();
  EXPECT_EQ(coins->GetScore(), kMax);
  for (auto [balance, amount, sum] : std::vector<std::tuple<int, long long, int>>{
           {kMax, 10, kMax}, {kMax - 5, 5, kMax}, {kMin, -1, kMin}, {100, -40, 60}, {0, 1LL << 40, kMax},
           {0, INT64_MIN, kMin}, {kMax, INT64_MAX, kMax}})
    EXPECT_EQ(CoinsManager::SaturatingAdd(balance, amount), sum) << balance << " + " << amount;
}

TEST_F(WalletTest, LevelEventsCarryTheLevelAsSixtyFourBits) {
  Analytics::ClearSent();
  auto* first = GameObject::Create("ev")->AddComponent<FirebaseEventsManager>();
  // A weak handle: the end-of-frame pass frees the second copy.
  Ref<FirebaseEventsManager> second = GameObject::Create("ev2")->AddComponent<FirebaseEventsManager>();
  ASSERT_TRUE(second);
  engine->Tick(0.02);
  EXPECT_TRUE(second.stale());
  LogCapture log;
  FirebaseEventsManager::Instance->LevelStarted(3);
  FirebaseEventsManager::Instance->LevelLost(-2);
  FirebaseEventsManager::Instance->LevelFinished(249);
  ASSERT_EQ(Analytics::sent().size(), 3u);
  EXPECT_EQ(Analytics::sent()[0].name, "level_started");
  EXPECT_EQ(Analytics::sent()[1].params.at(0), (std::pair<std::string, int64_t>{"level_count", -2}));
  EXPECT_EQ(Analytics::sent()[2].name, "level_finished");
  EXPECT_TRUE(log.Has(LogLevel::Info, "level_lost -2"));
  EXPECT_EQ(FirebaseEventsManager::Instance.get(), first);
}

TEST_F(WalletTest, ScoresNeedALoginAndMondayResetsOnce) {
  auto* backend = GameObject::Create("FirebaseManager");
  backend->AddComponent<FirebaseLeaderBoard>();
  auto* fm = backend->AddComponent<FirebaseManager>();
  auto* pdm = GameObject::Create("PlayerDataManager")->AddComponent<PlayerDataManager>();
  LogCapture log;
  coins->SetScore(4);
  pdm->SendScores(4);
  EXPECT_TRUE(log.Has(LogLevel::Error, " Unable to send score Firebase not login"));
  EXPECT_EQ(coins->GetScore(), 4);

  struct Day {
    const char* date;
    const char* serverResetDate;  // as the weekly check read it
    bool recordLoaded;
    int scoreBefore, scoreAfter, applied;
  };
  const Day days[] = {
      {"2026-12-20T12:00:00", "2026-12-14", true, 4, 4, 0},  // Sunday: armed
      // Monday, but the week it ends is not archived yet, or the own record has not loaded: waits.
      {"2026-12-21T08:00:00", "2026-12-14", true, 4, 4, 0},
      {"2026-12-21T08:00:00", "", true, 4, 4, 0},
      {"2026-12-21T09:00:00", "2026-12-21", false, 4, 4, 0},
      {"2026-12-21T12:00:00", "2026-12-21", true, 4, 0, 1},  // Monday: reset once
      {"2026-12-21T18:00:00", "2026-12-21", true, 3, 3, 1},  // same Monday: nothing
      {"2026-12-22T09:00:00", "2026-12-21", true, 3, 3, 0},  // Tuesday: armed again
  };
  for (const Day& d : days) {
    Clock::TimePoint t;
    ASSERT_TRUE(Clock::ParseIso8601(d.date, t));
    Clock::Set(t);
    fm->serverResetDate = d.serverResetDate;
    fm->LoadLoginAndRegistration = d.recordLoaded;
    fm->_UserData.Email = d.recordLoaded ? "a@example.com" : "";
    coins->SetScore(d.scoreBefore);
    pdm->GetLeaderboard();
    EXPECT_EQ(coins->GetScore(), d.scoreAfter) << d.date;
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LeaderBoardApplied), d.applied) << d.date;
    EXPECT_TRUE(pdm->names.empty());
  }
  EXPECT_EQ(log.Count("Trophies reset. Now you need to re-earn point to get in leaderboard"), 1);
  EXPECT_TRUE(log.Contains("no database connection"));
}

}  // namespace
