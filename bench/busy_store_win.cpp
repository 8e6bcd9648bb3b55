// A level won while another process holds the preference store's write lock, against the same win
// on a free store in the same run. Every frame from the level's first to the win is timed; the
// counters give the mean and the longest frame, the longest as a ratio to the 16.7 ms budget of a
// 60 Hz frame, and how many frames took longer than 50 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "content/category_manager.h"
#include "gameplay/gameplay.h"
#include "gameplay/zoom_functionality.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/net/http_client.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "scenes/gameplay_screen.h"
#include "scenes/long_lived_objects.h"
#include "state/pref_keys.h"

namespace {

namespace fs = std::filesystem;
using Clk = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;
constexpr double kBudgetMs = 1000.0 / 60;

// A forked child that holds the store's write lock (BEGIN IMMEDIATE) until the object goes. Made
// while this process has the file closed, so no SQLite lock state is carried into the child.
class LockHolder {
 public:
  explicit LockHolder(const std::string& file) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      sqlite3* db = nullptr;
      char held = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
                          sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
                          sqlite3_exec(db,
                                       "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) "
                                       "WITHOUT ROWID",
                                       nullptr, nullptr, nullptr) == SQLITE_OK &&
                          sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
                      ? 'L'
                      : 'x';
      if (write(up[1], &held, 1) != 1) _exit(1);
      char c;
      while (read(down[0], &c, 1) < 0) {
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close_v2(db);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    release_ = down[1];
    char held = 0;
    ok_ = pid_ > 0 && read(up[0], &held, 1) == 1 && held == 'L';
    close(up[0]);
  }
  ~LockHolder() {
    if (release_ >= 0) close(release_);  // the child reads end-of-file and lets go
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool ok_ = false;
};

struct Frames {
  int count = 0, over50 = 0;
  double totalMs = 0, longestMs = 0;
  void Add(double ms) {
    ++count;
    totalMs += ms;
    longestMs = std::max(longestMs, ms);
    over50 += ms > 50 ? 1 : 0;
  }
};

std::map<std::string, Frames>& Results() {
  static std::map<std::string, Frames> r;
  return r;
}

void WinLevel(benchmark::State& state, bool locked, const char* name) {
  Log::SetConsoleEnabled(false);
  Screen::SetSize(1080, 1920);
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  Settings::ResetToDefaults();
  std::string tmpl = (fs::temp_directory_path() / "twinpix_bench_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return state.SkipWithError("no temporary folder");
  const fs::path dir = tmpl;
  const std::string file = (dir / "prefs.sqlite").string();
  Paths::SetDataFolder(dir.string());
  {
    auto engine = std::make_unique<Engine>();
    Ui::Install();
    RegisterGameplayScreen();
    SceneManager::SetFirstScreenHook(CreateLongLivedObjects);
    CategoryManager::currentCategory = "Anime";
    Frames frames;
    // One level from its first frame to the win on a fresh store; the frames' time in seconds,
    // or below 0 when the level did not end in a win.
    auto play = [&](Frames* out) -> double {
      PlayerPrefs::Close();
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file + suffix);
      auto lock = locked ? std::make_unique<LockHolder>(file) : nullptr;
      if (lock && !lock->ok()) return -1;
      PlayerPrefs::Open(file);
      for (const char* key : {PrefKeys::ADS_DISCLAIMER, PrefKeys::PreLevelShow, PrefKeys::RatedAlready})
        PlayerPrefs::SetInt(key, 1);
      PlayerPrefs::SetInt(PrefKeys::selectedLevel, 0);
      double seconds = 0;
      auto tick = [&] {
        auto t0 = Clk::now();
        engine->Tick(kFrame);
        double ms = std::chrono::duration<double, std::milli>(Clk::now() - t0).count();
        if (out) out->Add(ms);
        seconds += ms / 1000;
      };
      SceneManager::LoadScene(GameplayScreen::kName);
      for (int i = 0; i < 80; ++i) tick();
      Gameplay* g = Gameplay::instance.get();
      if (!g || !g->view()) return -1;
      for (int i = 0; i < g->TotalSpots && !g->IsGameOVer; ++i) {
        GameObject* spot = g->view()->Original_Hints[i];
        Vector2 at = EventSystem::WorldToScreen(Vector3(spot->transform().WorldRect().center()));
        InputQueue::MouseDown(at);
        tick();
        InputQueue::MouseUp(at);
        for (int f = 0; f < 20; ++f) tick();
      }
      bool won = g->IsGameOVer;
      lock.reset();
      PlayerPrefs::Close();  // what waited for the lock lands here
      return won ? seconds : -1;
    };
    if (play(nullptr) < 0) return state.SkipWithError("level not won");  // warm: pictures and sounds loaded
    for (auto _ : state) {
      double seconds = play(&frames);
      if (seconds < 0) return state.SkipWithError("level not won");
      state.SetIterationTime(seconds);
    }
    Results()[name] = frames;
    state.counters["frames"] = frames.count;
    state.counters["mean_ms"] = frames.totalMs / std::max(frames.count, 1);
    state.counters["longest_ms"] = frames.longestMs;
    state.counters["longest_per_budget"] = frames.longestMs / kBudgetMs;
    state.counters["over_50ms"] = frames.over50;
    HttpClient::Instance().Shutdown();
    Ui::Uninstall();
  }
  InputQueue::Reset();
  Paths::SetDataFolder("");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void BM_WinFreeStore(benchmark::State& s) { WinLevel(s, false, "BM_WinFreeStore"); }
void BM_WinHeldLock(benchmark::State& s) { WinLevel(s, true, "BM_WinHeldLock"); }
BENCHMARK(BM_WinFreeStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WinHeldLock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  auto& r = Results();
  auto free = r.find("BM_WinFreeStore");
  for (auto& [name, f] : r) {
    double mean = f.totalMs / std::max(f.count, 1);
    std::printf("ratio %-16s longest frame / 16.7 ms budget: %6.2f, frames over 50 ms: %d of %d", name.c_str(),
                f.longestMs / kBudgetMs, f.over50, f.count);
    if (free != r.end() && free->second.count > 0)
      std::printf(", mean frame / free store's: %5.2f", mean / (free->second.totalMs / free->second.count));
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
