// The level picture pipeline over a loopback server, each figure against its peer in the same run:
//  - the first-run walk over the 996 pictures of levels 1 to 249 (PNG stored, and the downloaded
//    bytes kept) against curl's multi interface fetching the same files from the same server, 6 at
//    a time, each written to a file; with peak memory over the walk;
//  - the two pictures of a level opened from the grid while that walk runs, against the same on
//    an idle source;
//  - start-up with the pictures of 5 levels (20) stored: the longest frame until the walk has run,
//    against the 50 ms goal and the 16.7 ms frame budget.
// Frames are paced at 60 a second, as the game's loop is. TWINPIX_BENCH_CONTENT=DIR serves the
// pictures of a folder made by scripts/make-content instead of drawn ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "bench_pictures.h"
#include "bench_scratch.h"
#include "content/batch_image_downloader.h"
#include "content/image_downloader.h"
#include "curl_peer.h"
#include "loopback_server.h"
#include "peer_ratio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"

namespace {

namespace fs = std::filesystem;
using Clk = std::chrono::steady_clock;

using bench_scratch::Ms;
using bench_scratch::ReadKiB;
using bench_scratch::ResetPeakRss;

constexpr const char* kOrder[4][2] = {
    {"Lifestyle", "Original"}, {"Lifestyle", "Copy"}, {"Anime", "Original"}, {"Anime", "Copy"}};

struct TempFolder : bench_scratch::TempFolder {
  TempFolder() : bench_scratch::TempFolder("twinpix_bench_walk_") {}
};

// The served pictures of levels 1..249, loaded before any clock or memory peak starts.
LoopbackServer& Server() {
  static bool loaded = [] {
    for (int level = 1; level < 250; ++level)
      for (const auto& [c, t] : kOrder) bench_pictures::Served(c, t, level);
    return true;
  }();
  (void)loaded;
  static LoopbackServer server([](const std::string& path) -> const std::string* {
    // "/<category>/<type>/<level>.jpg"
    const size_t a = path.find('/', 1), b = path.rfind('/');
    if (a == std::string::npos || b == std::string::npos || b <= a || !path.ends_with(".jpg")) return nullptr;
    const int level = std::atoi(path.c_str() + b + 1);
    if (level < 1 || level > 249) return nullptr;
    return &bench_pictures::Served(path.substr(1, a - 1), path.substr(a + 1, b - a - 1), level);
  });
  return server;
}

std::vector<std::string> WalkUrls() {
  std::vector<std::string> urls;
  for (int level = 1; level < 250; ++level)
    for (const auto& [c, t] : kOrder)
      urls.push_back(Server().BaseUrl() + "//" + c + "/" + t + "/" + std::to_string(level) + ".jpg");
  return urls;
}

double ProcessCpuS() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}


using SettingList = std::vector<std::pair<std::string, std::string>>;
struct Setup {
  TempFolder data;
  std::unique_ptr<Engine> engine;
  explicit Setup(const SettingList& settings) {
    Log::SetConsoleEnabled(false);
    Settings::ResetToDefaults();
    Settings::Set("content.base_url", Server().BaseUrl() + "/");
    for (const auto& [k, v] : settings) Settings::Set(k, v);
    Paths::SetDataFolder(data.dir.string());
    PlayerPrefs::Close();
    engine = std::make_unique<Engine>();
  }
  ~Setup() {
    engine.reset();
    HttpClient::Instance().Shutdown();
    Paths::SetDataFolder("");
    Settings::ResetToDefaults();
  }
  // One frame, then the rest of its 16.7 ms; returns the frame's own time.
  double Frame() {
    const auto f0 = Clk::now();
    engine->Tick(1.0 / 60);
    const auto spent = Clk::now() - f0;
    std::this_thread::sleep_until(f0 + std::chrono::microseconds(16667));
    return Ms(spent);
  }
};

int StoredCount(const fs::path& data) {
  int n = 0;
  for (const auto& [c, t] : kOrder)
    for (int level = 1; level < 250; ++level) n += fs::exists(data / c / t / (std::to_string(level) + ".jpg")) ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- the walk and its peer

void BM_CurlWalk(benchmark::State& state) {
  const auto urls = WalkUrls();
  for (auto _ : state) {
    TempFolder out;
    const auto t0 = Clk::now();
    const double cpu0 = ProcessCpuS();
    curl_peer::FetchAll(urls, 6, [&](size_t i, std::string& body) {
      std::ofstream(out.dir / (std::to_string(i) + ".jpg"), std::ios::binary).write(body.data(), std::streamsize(body.size()));
    });
    state.SetIterationTime(std::chrono::duration<double>(Clk::now() - t0).count());
    state.counters["process_cpu_s"] = ProcessCpuS() - cpu0;
  }
}
BENCHMARK(BM_CurlWalk)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_FirstRunWalk(benchmark::State& state) {
  const bool original = state.range(0) != 0;
  Server();
  for (auto _ : state) {
    Setup s(SettingList{{"content.store_original_bytes", original ? "true" : "false"}});
    const long rssBefore = ReadKiB("VmRSS:");
    ResetPeakRss();
    auto* go = GameObject::Create("ImageDownloader");
    auto* source = go->AddComponent<ImageDownloader>();
    auto* walk = go->AddComponent<BatchImageDownloader>();
    // From the frame that runs the walk (0.5 s after start) to the last picture stored.
    while (source->Downloading() == 0) s.Frame();
    const auto t0 = Clk::now();
    const double cpu0 = ProcessCpuS();
    double longest = 0, inFrames = 0;
    int frames = 0;
    while (source->Downloading() > 0) {
      const double f = s.Frame();
      longest = std::max(longest, f);
      inFrames += f;
      ++frames;
    }
    const double wall = Ms(Clk::now() - t0);
    // Every thread's CPU, the loopback server's included.
    state.counters["process_cpu_s"] = ProcessCpuS() - cpu0;
    state.SetIterationTime(wall / 1000);
    const int stored = StoredCount(s.data.dir);
    state.counters["pictures"] = stored;
    state.counters["completions"] = walk->currentBatchSize;
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = frames;
    state.counters["main_thread_share"] = inFrames / wall;
    state.counters["peak_over_start_MiB"] = double(ReadKiB("VmHWM:") - rssBefore) / 1024;
    state.counters["peak_rss_MiB"] = double(ReadKiB("VmHWM:")) / 1024;
    if (stored != 249 * 4) state.SkipWithError("the walk did not store every picture");
  }
  state.SetLabel(original ? "original bytes kept" : "PNG stored");
}
BENCHMARK(BM_FirstRunWalk)->ArgName("original")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// ---------------------------------------------------------------- a level opened during the walk

// The time from the tile's ask to both pictures answered, as the grid asks them.
double OpenLevel(Setup& s, ImageDownloader* source, int level) {
  int answered = 0;
  std::vector<ImageDownloader::Ask> asks;
  for (const char* type : {"Original", "Copy"})
    asks.push_back({"Anime", std::to_string(level), type, [&](SpritePtr p) { answered += p ? 1 : 100; },
                    [&](const std::string&) { answered += 100; }});
  const auto t0 = Clk::now();
  source->GetImages(std::move(asks));
  while (answered < 2) s.Frame();
  return answered == 2 ? Ms(Clk::now() - t0) : -1;
}

void BM_LevelOpened(benchmark::State& state) {
  const bool duringWalk = state.range(0) != 0;
  Server();
  for (auto _ : state) {
    Setup s({});
    auto* go = GameObject::Create("ImageDownloader");
    auto* source = go->AddComponent<ImageDownloader>();
    if (duringWalk) {
      go->AddComponent<BatchImageDownloader>();
      // Well into the walk: its requests are all issued and a hundred pictures stored.
      while (StoredCount(s.data.dir) < 100) s.Frame();
    } else {
      s.Frame();
    }
    const double ms = OpenLevel(s, source, 240);
    if (ms < 0) state.SkipWithError("the level's pictures did not arrive");
    state.SetIterationTime(ms / 1000);
  }
  state.SetLabel(duringWalk ? "during the first-run walk" : "idle source");
}
BENCHMARK(BM_LevelOpened)->ArgName("walk")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------- start-up with stored pictures

void BM_StartWith20Stored(benchmark::State& state) {
  Server();
  for (auto _ : state) {
    Setup s({});
    for (int level = 1; level <= 5; ++level)
      for (const auto& [c, t] : kOrder) {
        const std::string& jpeg = bench_pictures::Served(c, t, level);
        ImageData img = DecodeImage(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size());
        auto png = EncodePngFast(img, 1);
        fs::create_directories(s.data.dir / c / t);
        std::ofstream(s.data.dir / c / t / (std::to_string(level) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
      }
    auto* go = GameObject::Create("ImageDownloader");
    go->AddComponent<ImageDownloader>();
    auto* walk = go->AddComponent<BatchImageDownloader>();
    double longest = 0;
    for (int frame = 0; frame < 45; ++frame) longest = std::max(longest, s.Frame());  // the walk is due at 0.5 s
    if (walk->currentBatchSize != 20) state.SkipWithError("the stored pictures did not answer");
    state.SetIterationTime(longest / 1000);
  }
}
BENCHMARK(BM_StartWith20Stored)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Peers that are fixed figures, reported on the same scale.
void BM_FrameBudget(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(double(state.range(0)) / 1e6);
}
BENCHMARK(BM_FrameBudget)->Arg(16667)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return RunWithPeers(
      argc, argv,
      {{"first-run walk, PNG stored / curl", "BM_FirstRunWalk/original:0/iterations:1/manual_time", {"BM_CurlWalk/iterations:1/manual_time"}, 3.0},
       {"first-run walk, original bytes / curl", "BM_FirstRunWalk/original:1/iterations:1/manual_time", {"BM_CurlWalk/iterations:1/manual_time"}, 1.5},
       {"level opened during the walk / idle", "BM_LevelOpened/walk:1/iterations:5/manual_time", {"BM_LevelOpened/walk:0/iterations:5/manual_time"}, 1.2},
       {"start with 20 stored, longest frame / 50 ms", "BM_StartWith20Stored/iterations:5/manual_time", {"BM_FrameBudget/50000/iterations:1/manual_time"}, 1.0},
       {"start with 20 stored, longest frame / 16.7 ms", "BM_StartWith20Stored/iterations:5/manual_time", {"BM_FrameBudget/16667/iterations:1/manual_time"}, 0}});
}
