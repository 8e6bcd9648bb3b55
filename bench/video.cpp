// One frame of the intro clip through the video decoder (decode and RGBA conversion, as the
// player's worker does it), against decoding the same picture stored as PNG in the same run, and
// the player's main-thread share of a frame against an engine frame without a player.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/media/image_codec.h"
#include "platform/media/video_decoder.h"
#include "platform/media/video_player.h"

namespace {

const std::string kClip = std::string(TWINPIX_ASSET_DIR) + "/video/intro.mp4";

void BM_DecodePngPicture(benchmark::State& state) {
  VideoDecoder d(kClip);
  VideoFrame f;
  d.Next(f);
  std::vector<uint8_t> png = EncodePng(f.image);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeImage(png));
}
BENCHMARK(BM_DecodePngPicture)->Unit(benchmark::kMillisecond);

void BM_DecodeVideoFrame(benchmark::State& state) {
  VideoDecoder d(kClip);
  VideoFrame f;
  for (auto _ : state) {
    if (!d.Next(f)) {
      d.Rewind();
      d.Next(f);
    }
    benchmark::DoNotOptimize(f.image.rgba.data());
  }
}
BENCHMARK(BM_DecodeVideoFrame)->Unit(benchmark::kMillisecond);

// Main-thread time of engine frames that each show a new video frame (the worker decodes ahead
// while the frame waits for its turn, which is not counted).
void BM_FrameWithPlayer(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Engine engine;
  VideoPlayer* player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
  player->url = kClip;
  player->isLooping = true;
  player->Play();
  engine.Run(1);
  for (auto _ : state) {
    state.PauseTiming();
    while (MainThreadQueue::Pending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
    engine.Tick(1.0 / 25);
  }
}
BENCHMARK(BM_FrameWithPlayer)->Unit(benchmark::kMillisecond)->Iterations(150);

void BM_FrameWithoutPlayer(benchmark::State& state) {
  Engine engine;
  GameObject::Create("Nothing");
  for (auto _ : state) engine.Tick(1.0 / 25);
}
BENCHMARK(BM_FrameWithoutPlayer)->Unit(benchmark::kMillisecond);

class Ratios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) ms_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* a, const char* b) {
      if (ms_.count(a) && ms_.count(b) && ms_[b] > 0) std::printf("ratio %s / %s: %.2f\n", a, b, ms_[a] / ms_[b]);
    };
    ratio("BM_DecodeVideoFrame", "BM_DecodePngPicture");
    ratio("BM_FrameWithPlayer/iterations:150", "BM_FrameWithoutPlayer");
    if (ms_.count("BM_DecodeVideoFrame") && ms_["BM_DecodeVideoFrame"] > 0)
      std::printf("ratio 40 ms frame period (25 fps) / BM_DecodeVideoFrame: %.1f\n", 40 / ms_["BM_DecodeVideoFrame"]);
  }

 private:
  std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
