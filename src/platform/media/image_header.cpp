#include "platform/media/image_header.h"

#include <cstring>

namespace {

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

bool PngSize(const uint8_t* d, size_t n, int& w, int& h) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (n < 24 || std::memcmp(d, kSig, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  uint32_t W = Be32(d + 16), H = Be32(d + 20);
  if (W == 0 || H == 0 || W > 0x7fffffffu || H > 0x7fffffffu) return false;
  w = int(W);
  h = int(H);
  return true;
}

bool JpegSize(const uint8_t* d, size_t n, int& w, int& h) {
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t pos = 2;
  while (pos + 4 <= n) {
    if (d[pos] != 0xFF) return false;
    uint8_t marker = d[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // image data before any frame header
    uint16_t len = Be16(d + pos + 2);
    if (len < 2) return false;
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (len < 7 || pos + 2 + 7 > n) return false;
      int H = Be16(d + pos + 5), W = Be16(d + pos + 7);
      if (W == 0 || H == 0) return false;
      w = W;
      h = H;
      return true;
    }
    pos += 2 + size_t(len);
  }
  return false;
}

}  // namespace

bool ReadImageSize(const uint8_t* data, size_t size, int& width, int& height) {
  if (!data) return false;
  return PngSize(data, size, width, height) || JpegSize(data, size, width, height);
}
