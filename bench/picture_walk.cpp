// The level picture pipeline over a loopback server, each figure against its peer in the same run:
//  - the first-run walk over the 996 pictures of levels 1 to 249 (PNG stored, and the downloaded
//    bytes kept) against curl's multi interface fetching the same files from the same server, 6 at
//    a time, each written to a file; with peak memory over the walk and the disk it takes;
//  - the frames during that walk: the longest gap between two frame starts, against the same
//    number of frames with nothing to do and against the 17.7 ms a 60 Hz frame may take;
//  - the two pictures of a level opened from the grid while that walk runs, against the same on
//    an idle source;
//  - start-up with the pictures of 5 levels (20) stored: the longest frame until the walk has run,
//    against the 50 ms goal and the 16.7 ms frame budget.
// Frames are paced at 60 a second, as the game's loop is; times are read from the clock where
// things happen, never rounded to whole frames. TWINPIX_BENCH_CONTENT=DIR serves the pictures of a
// folder made by scripts/make-content instead of drawn ones.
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
#include <sys/stat.h>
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

// The walks' folders and curl's stay until the program ends, so no run is timed just after a
// thousand files were removed.
struct TempFolder : bench_scratch::TempFolder {
  TempFolder() : bench_scratch::TempFolder("twinpix_bench_walk_", true) {}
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
  // The frames, paced as the game's loop paces them: each starts at its 16.7 ms mark, or at once
  // when the one before ran late.
  struct FrameTimes {
    Clk::time_point start, end;  // of the frame's own work
    std::chrono::system_clock::time_point startWall;  // the start, on the clock files are stamped by
    double gapMs = 0;            // since the frame before started; 0 for the first
  };
  FrameTimes Frame() {
    FrameTimes f;
    f.start = Clk::now();
    f.startWall = std::chrono::system_clock::now();
    if (lastStart_ != Clk::time_point{}) f.gapMs = Ms(f.start - lastStart_);
    lastStart_ = f.start;
    engine->Tick(1.0 / 60);
    f.end = Clk::now();
    const auto frame = std::chrono::microseconds(16667);
    next_ = next_ == Clk::time_point{} ? f.start + frame : next_ + frame;
    if (next_ > f.end) std::this_thread::sleep_until(next_);
    next_ = std::max(next_, Clk::now() - frame);
    return f;
  }

 private:
  Clk::time_point lastStart_{}, next_{};
};

constexpr double kFrameGoalMs = 17.7;

int StoredCount(const fs::path& data) {
  int n = 0;
  for (const auto& [c, t] : kOrder)
    for (int level = 1; level < 250; ++level) n += fs::exists(data / c / t / (std::to_string(level) + ".jpg")) ? 1 : 0;
  return n;
}

// The regular files below a folder: their bytes, and when the last of them was written.
struct Written {
  uint64_t bytes = 0;
  std::chrono::system_clock::time_point last{};
};
Written Scan(const fs::path& dir) {
  Written w;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (!it->is_regular_file(ec) || ::stat(it->path().c_str(), &st) != 0) continue;
    w.bytes += uint64_t(st.st_size);
    const auto at = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    w.last = std::max(w.last, at);
  }
  return w;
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
    state.counters["disk_MiB"] = double(Scan(out.dir).bytes) / (1 << 20);
  }
}
BENCHMARK(BM_CurlWalk)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// One first-run walk from a fresh data folder: from the start of the frame that asks for the
// pictures to the last picture written (its file's time, which the file system keeps to a few
// milliseconds), and to the end of the frame that takes the last answer.
struct Walk {
  double wallMs = 0, answeredMs = 0, longestGapMs = 0, cpuS = 0, peakOverStartMiB = 0, peakMiB = 0, inFramesMs = 0;
  int frames = 0, framesOver = 0, stored = 0, completions = 0;
  uint64_t diskBytes = 0;
};

Walk RunWalk(bool original) {
  Walk w;
  Setup s(SettingList{{"content.store_original_bytes", original ? "true" : "false"}});
  const long rssBefore = ReadKiB("VmRSS:");
  ResetPeakRss();
  auto* go = GameObject::Create("ImageDownloader");
  auto* source = go->AddComponent<ImageDownloader>();
  auto* batch = go->AddComponent<BatchImageDownloader>();
  // The walk is due 0.5 s after start.
  Setup::FrameTimes f = s.Frame();
  while (source->Downloading() == 0) f = s.Frame();
  const auto t0 = f.start;
  const auto t0Wall = f.startWall;
  const double cpu0 = ProcessCpuS();
  Clk::time_point t1 = f.end;
  while (source->Downloading() > 0) {
    f = s.Frame();
    t1 = f.end;
    w.longestGapMs = std::max(w.longestGapMs, f.gapMs);
    w.framesOver += f.gapMs > kFrameGoalMs ? 1 : 0;
    w.inFramesMs += Ms(f.end - f.start);
    ++w.frames;
  }
  w.answeredMs = Ms(t1 - t0);
  // Every thread's CPU, the loopback server's included.
  w.cpuS = ProcessCpuS() - cpu0;
  w.stored = StoredCount(s.data.dir);
  w.completions = batch->currentBatchSize;
  const Written a = Scan(s.data.dir / "Lifestyle"), b = Scan(s.data.dir / "Anime");
  w.diskBytes = a.bytes + b.bytes;
  w.wallMs = std::chrono::duration<double, std::milli>(std::max(a.last, b.last) - t0Wall).count();
  w.peakOverStartMiB = double(ReadKiB("VmHWM:") - rssBefore) / 1024;
  w.peakMiB = double(ReadKiB("VmHWM:")) / 1024;
  return w;
}

// The frame figures of every walk BM_FirstRunWalk ran, by the setting, for BM_FramesDuringWalk.
std::vector<Walk>& Walks(bool original) {
  static std::vector<Walk> walks[2];
  return walks[original ? 1 : 0];
}

void BM_FirstRunWalk(benchmark::State& state) {
  const bool original = state.range(0) != 0;
  Server();
  for (auto _ : state) {
    const Walk w = RunWalk(original);
    Walks(original).push_back(w);
    state.SetIterationTime(w.wallMs / 1000);
    state.counters["process_cpu_s"] = w.cpuS;
    state.counters["pictures"] = w.stored;
    state.counters["completions"] = w.completions;
    state.counters["frames"] = w.frames;
    state.counters["longest_frame_gap_ms"] = w.longestGapMs;
    state.counters["frames_over_17.7ms"] = w.framesOver;
    state.counters["answered_s"] = w.answeredMs / 1000;
    state.counters["main_thread_share"] = w.inFramesMs / w.answeredMs;
    state.counters["disk_MiB"] = double(w.diskBytes) / (1 << 20);
    state.counters["disk_KiB_per_picture"] = w.stored ? double(w.diskBytes) / 1024 / w.stored : 0;
    state.counters["peak_over_start_MiB"] = w.peakOverStartMiB;
    state.counters["peak_rss_MiB"] = w.peakMiB;
    if (w.stored != 249 * 4) state.SkipWithError("the walk did not store every picture");
  }
  state.SetLabel(original ? "original bytes kept" : "PNG stored");
}
// The walk that keeps the served bytes first: the PNG walk writes several times as much, and the
// next walk would pay for the file system's writing it back.
BENCHMARK(BM_FirstRunWalk)->ArgName("original")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The longest gap between two frame starts while a walk runs: the walks BM_FirstRunWalk ran, one
// a repetition, or a walk of its own when it did not run.
void BM_FramesDuringWalk(benchmark::State& state) {
  const bool original = state.range(0) != 0;
  static size_t next[2] = {0, 0};
  Server();
  for (auto _ : state) {
    auto& walks = Walks(original);
    size_t& i = next[original ? 1 : 0];
    const Walk w = i < walks.size() ? walks[i++] : RunWalk(original);
    state.SetIterationTime(w.longestGapMs / 1000);
    state.counters["frames"] = w.frames;
    state.counters["frames_over_17.7ms"] = w.framesOver;
  }
  state.SetLabel(original ? "original bytes kept" : "PNG stored");
}
BENCHMARK(BM_FramesDuringWalk)->ArgName("original")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same gap over 20 frames (about a walk's length) of an engine with nothing to do: what the
// machine's own scheduling costs a frame.
void BM_FramesIdle(benchmark::State& state) {
  for (auto _ : state) {
    Setup s({});
    double longest = 0;
    s.Frame();
    for (int i = 0; i < 20; ++i) longest = std::max(longest, s.Frame().gapMs);
    state.SetIterationTime(longest / 1000);
  }
}
BENCHMARK(BM_FramesIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
  auto t1 = Clk::now();  // answered from the device before GetImages returned
  while (answered < 2) t1 = s.Frame().end;
  return answered == 2 ? Ms(t1 - t0) : -1;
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
    for (int frame = 0; frame < 45; ++frame) {  // the walk is due at 0.5 s
      const Setup::FrameTimes f = s.Frame();
      longest = std::max(longest, Ms(f.end - f.start));
    }
    if (walk->currentBatchSize != 20) state.SkipWithError("the stored pictures did not answer");
    state.SetIterationTime(longest / 1000);
  }
}
BENCHMARK(BM_StartWith20Stored)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Peers that are fixed figures, reported on the same scale.
void BM_FrameBudget(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(double(state.range(0)) / 1e6);
}
BENCHMARK(BM_FrameBudget)->Arg(16667)->Arg(17700)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return RunWithPeers(
      argc, argv,
      {{"first-run walk, PNG stored / curl", "BM_FirstRunWalk/original:0/iterations:1/manual_time", {"BM_CurlWalk/iterations:1/manual_time"}, 0},
       {"first-run walk, original bytes / curl", "BM_FirstRunWalk/original:1/iterations:1/manual_time", {"BM_CurlWalk/iterations:1/manual_time"}, 1.5},
       {"longest frame gap in the walk, PNG stored / idle", "BM_FramesDuringWalk/original:0/iterations:1/manual_time", {"BM_FramesIdle/iterations:1/manual_time"}, 0},
       {"longest frame gap in the walk, original bytes / idle", "BM_FramesDuringWalk/original:1/iterations:1/manual_time", {"BM_FramesIdle/iterations:1/manual_time"}, 0},
       {"longest frame gap in the walk, PNG stored / 17.7 ms", "BM_FramesDuringWalk/original:0/iterations:1/manual_time", {"BM_FrameBudget/17700/iterations:1/manual_time"}, 0},
       {"longest frame gap in the walk, original bytes / 17.7 ms", "BM_FramesDuringWalk/original:1/iterations:1/manual_time", {"BM_FrameBudget/17700/iterations:1/manual_time"}, 1.0},
       {"level opened during the walk / idle", "BM_LevelOpened/walk:1/iterations:5/manual_time", {"BM_LevelOpened/walk:0/iterations:5/manual_time"}, 1.2},
       {"start with 20 stored, longest frame / 50 ms", "BM_StartWith20Stored/iterations:5/manual_time", {"BM_FrameBudget/50000/iterations:1/manual_time"}, 1.0},
       {"start with 20 stored, longest frame / 16.7 ms", "BM_StartWith20Stored/iterations:5/manual_time", {"BM_FrameBudget/16667/iterations:1/manual_time"}, 0}});
}
