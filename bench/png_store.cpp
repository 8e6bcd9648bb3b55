// Stored level pictures are PNG: the encoders at level 1 on level-sized pictures, each against
// libpng (the former encoder) in the same run. Every encoder's output is decoded by libpng and
// compared with the source pixels; a mismatch fails the run.
#include <benchmark/benchmark.h>
#include <png.h>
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

// libpng itself, not the game's decoder (which reads 8-bit RGB and RGBA without it).
bool LibpngReadsBack(const std::vector<uint8_t>& bytes, const ImageData& img) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
  return int(image.width) == img.width && int(image.height) == img.height && rgba == img.rgba;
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
  if (!LibpngReadsBack(png, img)) state.SkipWithError("libpng does not read the output back to the source pixels");
  state.counters["KiB"] = double(png.size()) / 1024;
  state.counters["Mpix_per_s"] = benchmark::Counter(double(img.width) * img.height / 1e6 * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_Libpng(benchmark::State& s) { Run(s, Libpng); }
void BM_Spng(benchmark::State& s) { Run(s, EncodeSpngRgb); }
void BM_SpngRgba(benchmark::State& s) { Run(s, EncodeSpng); }
void BM_Libdeflate(benchmark::State& s) { Run(s, Deflate); }

// Reading a stored picture back: libpng against the game's decoder (libdeflate for 8-bit RGB(A)).
void Read(benchmark::State& state, bool viaLibpng) {
  const ImageData img = bench_pictures::Decoded(int(state.range(0)));
  const std::vector<uint8_t> png = EncodePngFast(img, 1);
  for (auto _ : state) {
    if (viaLibpng) {
      benchmark::DoNotOptimize(LibpngReadsBack(png, img));
    } else {
      benchmark::DoNotOptimize(DecodeImage(png).rgba.data());
    }
  }
}
void BM_ReadLibpng(benchmark::State& s) { Read(s, true); }
void BM_ReadGame(benchmark::State& s) { Read(s, false); }
BENCHMARK(BM_ReadLibpng)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGame)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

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
      if (name.rfind("BM_Read", 0) == 0) {
        auto base = t_.find("BM_ReadLibpng" + arg);
        if (base != t_.end() && base->second > 0)
          std::printf("ratio %-24s / libpng read:    %6.2f\n", name.c_str(), t / base->second);
        continue;
      }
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
