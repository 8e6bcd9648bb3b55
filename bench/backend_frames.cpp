// The main thread while the backend works: from start-up to a logged-in player, with the top list
// of 10,000 players loading and a Monday's weekly reset (archive, clearing 10,000 records, seeds)
// running. Every frame is timed (the sleeps between frames, in which the backend's thread works,
// are not); the counters give the longest frame and the mean, against an empty frame in the same
// run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/firebase_manager.h"
#include "platform/backend/default_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "backend_game.h"
#include "ratio_reporter.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "social/previous_winners_manager.h"
#include "state/coins_manager.h"
#include "state/sound_manager.h"

namespace {

namespace fs = std::filesystem;
using Clk = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;
constexpr int kPlayers = 10000;

double Ms(Clk::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_FrameEmptyScreen(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Engine engine;
  for (auto _ : state) engine.Tick(kFrame);
}
BENCHMARK(BM_FrameEmptyScreen);

void BM_FramesWhileTopListAndWeeklyResetRun(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  const fs::path dir = fs::temp_directory_path() / "twinpix_bench_backend_frames";
  double longest = 0, total = 0;
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    backend_game::OpenFresh(dir);
    const nlohmann::json users = backend_game::Players(kPlayers);
    auto root = DefaultBackend::Services().DatabaseRoot();
    auto fill = root.SetValue({{"UsersNew", users}, {"ResetScore", {{"IsReset", false}}}, {"LastResetDate", "2026-12-21"}});
    backend_game::Wait(fill);
    auto engine = std::make_unique<Engine>();
    Clock::TimePoint monday;
    Clock::ParseIso8601("2026-12-28T09:00:00Z", monday);
    Clock::Set(monday);
    ImageData avatar;
    avatar.width = avatar.height = 128;
    avatar.rgba.assign(128 * 128 * 4, 200);
    auto* manager = backend_game::CreateObjects(Sprite::FromImage(avatar));
    state.ResumeTiming();

    bool started = false;
    const auto until = Clk::now() + std::chrono::seconds(120);
    while (Clk::now() < until) {
      const auto t0 = Clk::now();
      engine->Tick(kFrame);
      const double ms = Ms(Clk::now() - t0);
      longest = std::max(longest, ms);
      total += ms;
      ++frames;
      if (!started && manager->initializing) {
        started = true;
        manager->Login_Or_Register();
      }
      const bool seeded = manager->FirebaseleaderBoard->loadsFinished >= 2 && manager->logIn &&
                          PreviousWinnersManager::Instance && PreviousWinnersManager::Instance->winnersList.size() == 10;
      if (seeded && !manager->canTopScoresBeSet && manager->trophies == 0 && frames > 200) break;
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      state.ResumeTiming();
    }

    state.PauseTiming();
    backend_game::Close(engine, dir);
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["mean_frame_ms"] = frames ? total / frames : 0;
  state.counters["frames"] = static_cast<double>(frames) / std::max<int64_t>(1, state.iterations());
}
BENCHMARK(BM_FramesWhileTopListAndWeeklyResetRun)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
