// The level's multi-key changes against kills and a busy store: a win and an unlock land whole or
// not at all whenever the process is killed, and a win played while another process holds the
// store's write lock is stored in full once the lock is let go.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "fixtures/store_file.h"
#include "gameplay/unlock_level_popup.h"
#include "level_fixture.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace gameplay_test {
namespace {

using Clk = std::chrono::steady_clock;

class AtomicWritesTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    std::string tmpl = (fs::temp_directory_path() / "twinpix-atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = (dir_ / "prefs.sqlite").string();
  }
  void TearDown() override {
    LevelTest::TearDown();
    fs::remove_all(dir_);
  }
  void RemoveStore() {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_ + suffix);
  }

  // What a kill left of a change that writes `whole`: none of its keys, all of them, or a torn mix.
  enum class Left { Nothing, Whole, Torn };
  Left Classify(const json& whole, const json& before) const {
    json rows = store_file::Rows(file_);
    int same = 0, old = 0;
    for (const auto& [key, value] : whole.items()) {
      json now = rows.value(key, json());
      if (now == value) ++same;
      if (now == before.value(key, json())) ++old;
    }
    int n = static_cast<int>(whole.size());
    return same == n ? Left::Whole : old == n ? Left::Nothing : Left::Torn;
  }

  struct Tally {
    int nothing = 0, whole = 0, torn = 0;
  };

  // Forks a child per kill: it opens the store, runs `prepare`, tells the parent, runs `act` and
  // waits to be killed. The parent kills it at a random moment across `act`'s measured length
  // (and as long again after it), then reads what the store kept.
  Tally KillLoop(int kills, const std::function<void()>& prepare, const std::function<void()>& act,
                 const json& whole, const json& before) {
    Analytics::Flush();  // no line half handed to the analytics thread when forking
    auto runChild = [&](int fd) {
      PlayerPrefs::Open(file_);
      prepare();
      char go = 'g';
      auto start = Clk::now();
      if (write(fd, &go, 1) != 1) _exit(2);
      act();
      int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clk::now() - start).count();
      if (write(fd, &us, sizeof us) != sizeof us) _exit(2);
    };
    auto start = [&](int fds[2]) {
      if (pipe(fds) != 0) return pid_t(-1);
      pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        runChild(fds[1]);
        for (;;) pause();
      }
      close(fds[1]);
      return pid;
    };

    // How long the act takes, from three children left to finish it.
    std::vector<int64_t> lengths;
    for (int i = 0; i < 3; ++i) {
      RemoveStore();
      int fds[2];
      pid_t pid = start(fds);
      char go = 0;
      int64_t us = 0;
      bool ok = pid > 0 && read(fds[0], &go, 1) == 1 && read(fds[0], &us, sizeof us) == sizeof us;
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      close(fds[0]);
      EXPECT_TRUE(ok);
      EXPECT_EQ(Classify(whole, before), Left::Whole) << "an act left to finish stores the whole change";
      lengths.push_back(std::max<int64_t>(us, 1));
    }
    std::sort(lengths.begin(), lengths.end());
    const int64_t span = lengths[1] * 2;

    // Log-uniform delays: as many kills in the act's first tenth, where its writes are, as in
    // the rest of it.
    std::mt19937 rng(20261223);
    std::uniform_real_distribution<double> exponent(0, std::log(static_cast<double>(span)));
    auto delay = [&](std::mt19937& r) { return static_cast<int64_t>(std::exp(exponent(r))) - 1; };
    Tally tally;
    for (int i = 0; i < kills; ++i) {
      RemoveStore();
      int fds[2];
      pid_t pid = start(fds);
      if (pid <= 0) {
        ADD_FAILURE() << "fork failed";
        break;
      }
      char go = 0;
      bool started = read(fds[0], &go, 1) == 1;
      auto at = Clk::now() + std::chrono::microseconds(delay(rng));
      while (Clk::now() < at) {
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(fds[0]);
      if (!started) {
        ADD_FAILURE() << "child did not start";
        break;
      }
      switch (Classify(whole, before)) {
        case Left::Nothing: ++tally.nothing; break;
        case Left::Whole: ++tally.whole; break;
        case Left::Torn: ++tally.torn; break;
      }
    }
    std::printf("%d kills across %lld us: %d left nothing, %d the whole change, %d torn\n", kills,
                static_cast<long long>(span), tally.nothing, tally.whole, tally.torn);
    return tally;
  }

  fs::path dir_;
  std::string file_;
};

// Every spot but the last is found; the kill loop aims at the tap that wins.
TEST_F(AtomicWritesTest, KilledWinIsNeverHalfStored) {
  Open("Anime", 0);
  const int spots = G()->TotalSpots;
  ASSERT_GE(spots, 2);
  for (int i = 0; i + 1 < spots; ++i) FindSpot(i);
  std::string record = "0^" + std::to_string(spots);
  for (int i = 0; i < spots; ++i) record += "^" + std::to_string(i);
  const int diamonds = Gameplay::StarsFor(G()->TimeInSeconds) * 10;
  const json won = {{PrefKeys::LvlProgress("Anime", 0), record},
                    {PrefKeys::TOTAL_GAMES_WON, 1},
                    {PrefKeys::COINS_AMOUNT, 50},
                    {PrefKeys::SCORE_AMOUNT, 1},
                    {PrefKeys::LvlSolved("Anime", 0), 2},
                    {PrefKeys::diamonds, diamonds},
                    {PrefKeys::LastDiamondsEarned("Anime", 0), diamonds}};
  const Vector2 last = ScreenOf(Spot(true, spots - 1));

  Tally t = KillLoop(
      300, [&] { InputQueue::MouseDown(last), Tick(); },
      [&] {
        InputQueue::MouseUp(last);
        Tick();
      },
      won, json::object());
  EXPECT_EQ(t.torn, 0);
  EXPECT_GT(t.nothing, 0) << "some kills land before the win";
  EXPECT_GT(t.whole, 0) << "some kills land after it";
}

// Paying 100 coins for a level: the price and the unlocked level are kept together.
TEST_F(AtomicWritesTest, KilledUnlockIsNeverHalfStored) {
  auto* popup = GameObject::Create("UnlockLevelPopup")->AddComponent<UnlockLevelPopup>();
  Tick();
  popup->currentLevel = 7;
  const json before = {{PrefKeys::COINS_AMOUNT, 150}};
  const json unlocked = {{PrefKeys::COINS_AMOUNT, 50}, {PrefKeys::LvlSolved("Anime", 7), 1}, {PrefKeys::selectedLevel, 7}};
  Tally t = KillLoop(
      150, [] { PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, 150); }, [&] { popup->UnlockLevel(); }, unlocked,
      before);
  EXPECT_EQ(t.torn, 0);
}

// Another process holds the write lock through a whole level: the level plays and pays as usual,
// each frame is timed, and once the lock is let go every value of the run is in the file.
TEST_F(AtomicWritesTest, WinUnderAHeldLockIsStoredOnceItIsFree) {
  store_file::LockHolder lock(file_);
  ASSERT_TRUE(lock.ok());
  PlayerPrefs::Open(file_);
  for (const char* key : {PrefKeys::ADS_DISCLAIMER, PrefKeys::PreLevelShow, PrefKeys::RatedAlready})
    PlayerPrefs::SetInt(key, 1);

  double longest = 0;
  int frames = 0, over50 = 0;
  auto timedTick = [&] {
    auto t0 = Clk::now();
    Tick();
    double ms = std::chrono::duration<double, std::milli>(Clk::now() - t0).count();
    longest = std::max(longest, ms);
    ++frames;
    over50 += ms > 50 ? 1 : 0;
  };
  CategoryManager::currentCategory = "Anime";
  PlayerPrefs::SetInt(PrefKeys::selectedLevel, 0);
  SceneManager::LoadScene("Gameplay");
  Tick();  // the screen is built: a load, not play
  for (int i = 0; i < 40; ++i) timedTick();
  const int spots = G()->TotalSpots;
  for (int i = 0; i < spots; ++i) {
    Vector2 at = ScreenOf(Spot(true, i));
    InputQueue::MouseDown(at);
    timedTick();
    InputQueue::MouseUp(at);
    timedTick();
    for (int f = 0; f < 9; ++f) timedTick();
  }
  std::printf("under a held lock: %d frames of play, longest %.2f ms (%.3f of a %.1f ms frame), %d over 50 ms\n", frames,
              longest, longest / (kFrame * 1000), kFrame * 1000, over50);

  ASSERT_TRUE(G()->IsGameOVer);
  EXPECT_TRUE(Shown("allCanvas/GameWinText"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), 50) << "reads see the payout at once";
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved("Anime", 0)), 2);
  EXPECT_FALSE(store_file::Rows(file_).contains(PrefKeys::COINS_AMOUNT)) << "still held by the other process";

  lock.Release();
  ASSERT_TRUE(lock.Wait());
  ASSERT_TRUE(PlayerPrefs::Flush(10));
  json rows = store_file::Rows(file_);
  for (const PrefEntry& e : PlayerPrefs::All()) {
    json value = e.isInt ? json(e.intValue) : json(e.stringValue);
    EXPECT_EQ(rows.value(e.key, json()), value) << e.key;
  }
  EXPECT_EQ(rows.value(PrefKeys::TOTAL_GAMES_WON, 0), 1);
  EXPECT_EQ(PlayerPrefs::WriteError(), "");
}

}  // namespace
}  // namespace gameplay_test
