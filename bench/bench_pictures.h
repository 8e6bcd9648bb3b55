#pragma once
// Level-sized pictures for the benches: the served pictures of a content folder made by
// scripts/make-content when TWINPIX_BENCH_CONTENT names one, else drawn here (smooth shapes under
// fine noise, so the codecs work about as hard as on drawn level content).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "platform/media/image_codec.h"

namespace bench_pictures {

inline ImageData Drawn(uint32_t seed, int w = 1280, int h = 960) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      const int band = ((x / 97 + y / 61 + int(seed)) % 5) * 40;
      p[0] = uint8_t(std::clamp(band + x * 60 / w + noise(rng), 0, 255));
      p[1] = uint8_t(std::clamp(120 + y * 80 / h - band / 3 + noise(rng), 0, 255));
      p[2] = uint8_t(std::clamp(200 - band / 2 + noise(rng), 0, 255));
      p[3] = 255;
    }
  return img;
}

inline std::string ContentFolder() {
  const char* dir = std::getenv("TWINPIX_BENCH_CONTENT");
  return dir && *dir ? dir : "";
}

// The served bytes of (category, type, level): from the content folder, else a JPEG of a drawn
// picture (eight distinct ones, by level).
inline const std::string& Served(const std::string& category, const std::string& type, int level) {
  static std::map<std::string, std::string> cache;
  const std::string folder = ContentFolder();
  const std::string key = folder.empty() ? std::to_string(level % 8) : category + "/" + type + "/" + std::to_string(level);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::string bytes;
  if (!folder.empty()) {
    std::ifstream in(std::filesystem::path(folder) / category / type / (std::to_string(level) + ".jpg"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (bytes.empty()) {
    auto jpeg = EncodeJpeg(Drawn(uint32_t(level % 8)), 90);
    bytes.assign(jpeg.begin(), jpeg.end());
  }
  return cache.emplace(key, std::move(bytes)).first->second;
}

inline ImageData Decoded(int level) {
  const std::string& b = Served("Anime", "Original", level);
  return DecodeImage(reinterpret_cast<const uint8_t*>(b.data()), b.size());
}

}  // namespace bench_pictures
