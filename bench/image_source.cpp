// The level image source, each figure against a baseline of the same run:
//  (a) a stored level (two 1280x960 pictures) through GetImage against a plain decode of the same
//      bytes, with the PNG the game stores and with the downloaded bytes kept as they came;
//  (b) storing one downloaded picture: the worker's job against a plain decode plus a PNG encode
//      at zlib's default level, and the main thread's share of a download against its latency;
// The walk, a level opened during it and start-up with stored pictures are in picture_walk.cpp.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "content/batch_image_downloader.h"
#include "content/image_downloader.h"
#include "content/picture_store_worker.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/media/image_codec.h"
#include "platform/net/http_client.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "bench_pictures.h"
#include "bench_scratch.h"
#include "loopback_server.h"

namespace {

namespace fs = std::filesystem;
using Clk = std::chrono::steady_clock;

constexpr int kW = 1280, kH = 960;

using bench_scratch::Ms;


std::string AsString(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A downloaded picture as the content server sends it.
const std::string& Jpeg(int i) {
  static std::map<int, std::string> cache;
  auto it = cache.find(i);
  if (it == cache.end()) it = cache.emplace(i, AsString(EncodeJpeg(bench_pictures::Drawn(uint32_t(i), kW, kH), 90))).first;
  return it->second;
}

struct TempFolder : bench_scratch::TempFolder {
  TempFolder() : bench_scratch::TempFolder("twinpix_bench_images_") {}
};

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Fresh settings, data folder and engine for one benchmark.
using SettingList = std::vector<std::pair<std::string, std::string>>;
struct Setup {
  TempFolder data;
  std::unique_ptr<Engine> engine;
  explicit Setup(const SettingList& settings) {
    Log::SetConsoleEnabled(false);
    Settings::ResetToDefaults();
    for (const auto& [k, v] : settings) Settings::Set(k, v);
    Paths::SetDataFolder(data.dir.string());
    PlayerPrefs::Close();
    engine = std::make_unique<Engine>();
  }
  ~Setup() {
    engine.reset();
    Paths::SetDataFolder("");
    Settings::ResetToDefaults();
  }
};



// (a) ------------------------------------------------------------------------------------------

void BM_LoadStoredLevel(benchmark::State& state) {
  const bool original = state.range(0) != 0;
  Setup s(SettingList{{"content.store_original_bytes", original ? "true" : "false"}});
  auto* source = GameObject::Create("ImageDownloader")->AddComponent<ImageDownloader>();
  std::string bytes[2];
  const char* types[2] = {"Original", "Copy"};
  for (int i = 0; i < 2; ++i) {
    bytes[i] = original ? Jpeg(i) : AsString(EncodePng(DecodeImage(reinterpret_cast<const uint8_t*>(Jpeg(i).data()),
                                                                   Jpeg(i).size()),
                                                       1));
    WriteFile(s.data.dir / "Anime" / types[i] / "7.jpg", bytes[i]);
  }
  double plain = 0, ours = 0;
  int round = 0;
  for (auto _ : state) {
    // A changed file each round: its picture is decoded, not the one kept from the last round.
    ++round;
    for (const char* type : types)
      fs::last_write_time(s.data.dir / "Anime" / type / "7.jpg",
                          fs::file_time_type::clock::now() + std::chrono::seconds(round));
    auto t0 = Clk::now();
    for (const std::string& b : bytes)
      benchmark::DoNotOptimize(DecodeImage(reinterpret_cast<const uint8_t*>(b.data()), b.size()).rgba.data());
    auto t1 = Clk::now();
    int answers = 0;
    for (const char* type : types)
      source->GetImage("Anime", "7", type, [&](SpritePtr p) { answers += p ? 1 : 0; }, nullptr);
    auto t2 = Clk::now();
    if (answers != 2) state.SkipWithError("stored level did not load");
    plain += Ms(t1 - t0);
    ours += Ms(t2 - t1);
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = double(state.iterations());
  state.counters["plain_ms"] = plain / n;
  state.counters["getimage_ms"] = ours / n;
  state.counters["ratio"] = ours / plain;
  state.SetLabel(original ? "stored as downloaded (JPEG)" : "stored as PNG level 1");
}
BENCHMARK(BM_LoadStoredLevel)->ArgName("original")->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// (b) ------------------------------------------------------------------------------------------

void BM_StoreOnWorker(benchmark::State& state) {
  const bool original = state.range(0) != 0;
  TempFolder dir;
  PictureStoreWorker::Job job;
  job.body = Jpeg(0);
  job.directoryPath = (dir.dir / "Anime" / "Original").string();
  job.filePath = job.directoryPath + "/7.jpg";
  job.storeOriginalBytes = original;
  job.pngLevel = 1;
  double ours = 0, naive = 0;
  for (auto _ : state) {
    auto t0 = Clk::now();
    auto r = PictureStoreWorker::Store(job);
    auto t1 = Clk::now();
    if (r.outcome != PictureStoreWorker::Outcome::Stored) state.SkipWithError(r.message.c_str());
    // Baseline: decode and a PNG at zlib's default level, without touching the disk.
    ImageData img = DecodeImage(reinterpret_cast<const uint8_t*>(job.body.data()), job.body.size());
    benchmark::DoNotOptimize(EncodePng(img, 6).data());
    auto t2 = Clk::now();
    ours += Ms(t1 - t0);
    naive += Ms(t2 - t1);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = double(state.iterations());
  state.counters["worker_ms"] = ours / n;
  state.counters["decode_png6_ms"] = naive / n;
  state.counters["ratio"] = ours / naive;
  state.counters["stored_KiB"] = double(fs::file_size(job.filePath)) / 1024;
  state.SetLabel(original ? "keep downloaded bytes" : "PNG level 1, temp file + rename");
}
BENCHMARK(BM_StoreOnWorker)->ArgName("original")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One download through the routine from a file:// address: time spent inside frames (the main
// thread's share) against the time from the request to the answer.
void BM_DownloadMainThreadShare(benchmark::State& state) {
  TempFolder served;
  WriteFile(served.dir / "Anime" / "Original" / "7.jpg", Jpeg(0));
  Setup s(SettingList{{"content.base_url", "file://" + served.dir.string() + "/"}});
  auto* source = GameObject::Create("ImageDownloader")->AddComponent<ImageDownloader>();
  s.engine->Tick(1.0 / 60);
  const std::string stored = (s.data.dir / "Anime" / "Original" / "7.jpg").string();
  double mainMs = 0, latencyMs = 0, longest = 0;
  for (auto _ : state) {
    Paths::DeleteFile(stored);
    source->cachedSprites.Clear();
    bool done = false;
    auto t0 = Clk::now();
    source->GetImage("Anime", "7", "Original", [&](SpritePtr) { done = true; }, [&](const std::string&) { done = true; });
    while (!done) {
      auto f0 = Clk::now();
      s.engine->Tick(1.0 / 60);
      const double f = Ms(Clk::now() - f0);
      mainMs += f;
      longest = std::max(longest, f);
      if (!done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double latency = Ms(Clk::now() - t0);
    latencyMs += latency;
    state.SetIterationTime(latency / 1000);
  }
  const double n = double(state.iterations());
  state.counters["main_ms"] = mainMs / n;
  state.counters["latency_ms"] = latencyMs / n;
  state.counters["ratio"] = mainMs / latencyMs;
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_DownloadMainThreadShare)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
