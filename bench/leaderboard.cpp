// The leaderboard's loads on the embedded backend, against baselines measured in the same run:
// - the top list of 1,000 players: how many frames until it is ready, and the longest frame of
//   the game's own work while it loads (the sleeps between frames, in which the backend's thread
//   answers, are not counted), against the empty frame;
// - the photos of 20 players: wall time of the picture load, frames stepped back to back, against
//   decoding the same 20 PNGs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include <time.h>

#include <nlohmann/json.hpp>

#include "backend/firebase_manager.h"
#include "platform/backend/default_backend.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/media/image_codec.h"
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
constexpr int kPlayers = 1000;
constexpr int kPhotos = 20;

// CPU time of this thread: a frame's own work, whatever else the machine runs meanwhile.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

using backend_game::Wait;

// A 200 x 200 photo: smooth shapes over a little noise, about the size a phone's photo is kept at.
std::vector<uint8_t> PhotoPng(int seed) {
  ImageData img;
  img.width = img.height = 200;
  img.rgba.resize(200 * 200 * 4);
  std::mt19937 rng(seed);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      uint8_t* p = &img.rgba[(y * 200 + x) * 4];
      const int n = static_cast<int>(rng() % 24);
      p[0] = static_cast<uint8_t>((x * 255 / 200 + seed * 40 + n) & 255);
      p[1] = static_cast<uint8_t>(((x - 100) * (x - 100) + (y - 100) * (y - 100) < 4900 ? 220 : 60) + n);
      p[2] = static_cast<uint8_t>((y * 255 / 200 + n) & 255);
      p[3] = 255;
    }
  return EncodePng(img);
}

// One run of the backend objects, connected, on a data folder with 1,000 players of whom the first
// 20 have photos.
struct Game {
  fs::path dir = fs::temp_directory_path() / "twinpix_bench_leaderboard";
  std::unique_ptr<Engine> engine;
  FirebaseManager* manager = nullptr;
  std::vector<std::vector<uint8_t>> pngs;
  std::vector<std::string> ids;

  Game() {
    backend_game::OpenFresh(dir);
    const nlohmann::json users = backend_game::Players(kPlayers);
    BackendServices services = DefaultBackend::Services();
    Wait(services.DatabaseRoot().SetValue({{"UsersNew", users}, {"ResetScore", {{"IsReset", false}}}}));
    for (int i = 0; i < kPhotos; ++i) {
      ids.push_back("player" + std::to_string(i));
      pngs.push_back(PhotoPng(i));
      Wait(services.StorageRoot().Child("UsersNew").Child(ids.back()).PutBytes(pngs.back()));
    }
    engine = std::make_unique<Engine>();
    Clock::TimePoint tuesday;
    Clock::ParseIso8601("2026-12-22T12:00:00Z", tuesday);
    Clock::Set(tuesday);
    manager = backend_game::CreateObjects();
    // Connected, and the weekly check (with its own reload of the list) out of the way.
    const auto until = Clk::now() + std::chrono::seconds(30);
    while (Clk::now() < until && !(manager->initializing && manager->FirebaseleaderBoard->loadsFinished >= 1)) Step();
    for (int i = 0; i < 120; ++i) Step();
  }
  ~Game() { backend_game::Close(engine, dir); }
  void Step() {
    engine->Tick(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FirebaseLeaderBoard* board() const { return manager->FirebaseleaderBoard; }
};

Game& TheGame() {
  static Game game;
  return game;
}

void BM_FrameEmptyScreen(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Engine engine;
  for (auto _ : state) engine.Tick(kFrame);
}
BENCHMARK(BM_FrameEmptyScreen);

// Reported time: the longest frame of a load; the counters add the frames a load takes, from its
// start and from the answer's arrival.
void BM_TopList1000LongestFrame(benchmark::State& state) {
  Game& game = TheGame();
  FirebaseLeaderBoard* board = game.board();
  double longestAll = 0, framesAll = 0, readingAll = 0, longestCpu = 0;
  for (auto _ : state) {
    const int before = board->loadsFinished;
    board->GetTop10Names();
    double longest = 0;
    int frames = 0;
    while (board->loadsFinished == before && frames < 100000) {
      const auto t0 = Clk::now();
      const double c0 = ThreadCpuSeconds();
      game.engine->Tick(kFrame);
      longest = std::max(longest, std::chrono::duration<double>(Clk::now() - t0).count());
      longestCpu = std::max(longestCpu, ThreadCpuSeconds() - c0);
      ++frames;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const int reading = board->readFrames;
    state.SetIterationTime(longest);
    longestAll = std::max(longestAll, longest);
    framesAll += frames;
    readingAll += reading;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames_from_start"] = framesAll / n;
  state.counters["frames_reading"] = readingAll / n;
  state.counters["longest_frame_ms"] = longestAll * 1e3;
  state.counters["longest_frame_cpu_ms"] = longestCpu * 1e3;
  state.counters["players_listed"] = static_cast<double>(board->TopUsers.size());
}
BENCHMARK(BM_TopList1000LongestFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_Decode20Photos(benchmark::State& state) {
  Game& game = TheGame();
  for (auto _ : state)
    for (const auto& png : game.pngs) benchmark::DoNotOptimize(DecodeImage(png));
}
BENCHMARK(BM_Decode20Photos)->Unit(benchmark::kMillisecond);

void BM_PictureLoad20Photos(benchmark::State& state) {
  Game& game = TheGame();
  FirebaseLeaderBoard* board = game.board();
  int loaded = 0;
  board->OnLeaderBoardImageLoaded.AddListener([&] { ++loaded; });
  for (auto _ : state) {
    board->LeaderBoardImage.clear();
    const int before = loaded;
    board->StartCoroutine(board->GetLeaderBoardImage(game.ids));
    while (loaded == before) game.engine->Tick(kFrame);
  }
  board->OnLeaderBoardImageLoaded.RemoveAllListeners();
  state.counters["photos"] = static_cast<double>(board->LeaderBoardImage.size());
}
BENCHMARK(BM_PictureLoad20Photos)->Unit(benchmark::kMillisecond);

// The usual ratios to the empty frame, and the picture load against decoding the same photos.
class PhotoRatio : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) ms_[r.benchmark_name()] = r.GetAdjustedRealTime();
    RatioReporter::ReportRuns(runs);
  }
  void Finalize() override {
    RatioReporter::Finalize();
    const double load = ms_["BM_PictureLoad20Photos"], decode = ms_["BM_Decode20Photos"];
    if (load > 0 && decode > 0)
      std::printf("ratio %-34s / decoding them: %8.2f\n", "BM_PictureLoad20Photos", load / decode);
  }

 private:
  std::map<std::string, double> ms_;  // both in milliseconds
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PhotoRatio reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
