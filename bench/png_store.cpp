// Stored level pictures are PNG: the encoders at level 1 on level-sized pictures, each against
// libpng (the former encoder) in the same run. Every encoder's output is decoded by libpng and
// compared with the source pixels; a mismatch fails the run.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_pictures.h"
#include "platform/media/image_codec.h"

namespace {

std::vector<uint8_t> EncodeSpng(const ImageData& img, int level) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
  spng_ihdr ihdr{};
  ihdr.width = uint32_t(img.width);
  ihdr.height = uint32_t(img.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  int err = spng_encode_image(ctx, img.rgba.data(), img.rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  void* buf = err ? nullptr : spng_get_png_buffer(ctx, &size, &err);
  spng_ctx_free(ctx);
  if (!buf) throw std::runtime_error(std::string("spng: ") + spng_strerror(err));
  std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + size);
  free(buf);
  return out;
}

// spng writes RGBA as given; to compare like with like it gets the opaque picture as RGB.
std::vector<uint8_t> EncodeSpngRgb(const ImageData& img, int level) {
  std::vector<uint8_t> rgb(size_t(img.width) * img.height * 3);
  for (size_t i = 0, j = 0; i < img.rgba.size(); i += 4, j += 3) {
    rgb[j] = img.rgba[i];
    rgb[j + 1] = img.rgba[i + 1];
    rgb[j + 2] = img.rgba[i + 2];
  }
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
  spng_ihdr ihdr{};
  ihdr.width = uint32_t(img.width);
  ihdr.height = uint32_t(img.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx, &ihdr);
  int err = spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  void* buf = err ? nullptr : spng_get_png_buffer(ctx, &size, &err);
  spng_ctx_free(ctx);
  if (!buf) throw std::runtime_error(std::string("spng: ") + spng_strerror(err));
  std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + size);
  free(buf);
  return out;
}

using Encoder = std::vector<uint8_t> (*)(const ImageData&, int);
std::vector<uint8_t> Libpng(const ImageData& img, int level) { return EncodePng(img, level); }
std::vector<uint8_t> Deflate(const ImageData& img, int level) { return EncodePngFast(img, level); }

void Run(benchmark::State& state, Encoder encode) {
  const ImageData img = bench_pictures::Decoded(int(state.range(0)));
  std::vector<uint8_t> png;
  for (auto _ : state) {
    png = encode(img, 1);
    benchmark::DoNotOptimize(png.data());
  }
  // Valid PNG with the same pixels, read back by libpng.
  if (DecodeImage(png).rgba != img.rgba) state.SkipWithError("output does not decode to the source pixels");
  state.counters["KiB"] = double(png.size()) / 1024;
  state.counters["Mpix_per_s"] = benchmark::Counter(double(img.width) * img.height / 1e6 * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_Libpng(benchmark::State& s) { Run(s, Libpng); }
void BM_Spng(benchmark::State& s) { Run(s, EncodeSpngRgb); }
void BM_SpngRgba(benchmark::State& s) { Run(s, EncodeSpng); }
void BM_Libdeflate(benchmark::State& s) { Run(s, Deflate); }

BENCHMARK(BM_Libpng)->Arg(12)->Arg(77)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Spng)->Arg(12)->Arg(77)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpngRgba)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libdeflate)->Arg(12)->Arg(77)->Unit(benchmark::kMillisecond)->UseRealTime();

class Ratios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) t_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [name, t] : t_) {
      const std::string arg = name.substr(name.find('/'));
      auto base = t_.find("BM_Libpng" + arg);
      if (base != t_.end() && base->second > 0)
        std::printf("ratio %-24s / libpng level 1: %6.2f\n", name.c_str(), t / base->second);
    }
  }

 private:
  std::map<std::string, double> t_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
