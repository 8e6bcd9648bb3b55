/*
 * Builds small PNG and JPEG pictures with the project's encoders, then edits copies of their bytes
 * to check when ReadImageSize finds a size in a buffer and when it refuses.
 */
#include "platform/media/image_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/image_codec.h"

namespace {

ImageData Picture(int w, int h) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.assign(size_t(w) * h * 4, 90);
  return img;
}

TEST(ImageHeader, SizeComesFromTheHeaderOfEitherFormat) {
  std::vector<uint8_t> png = EncodePng(Picture(33, 7));
  std::vector<uint8_t> jpeg = EncodeJpeg(Picture(21, 45));
  // A JPEG with a large metadata segment and fill bytes before its frame header.
  std::vector<uint8_t> exif{0xFF, 0xD8, 0xFF, 0xE1, 0x10, 0x02};
  // The segment length 0x1002 counts its own two bytes, so 0x1000 bytes of payload follow.
  exif.resize(exif.size() + 0x1000, 'x');
  exif.insert(exif.end(), {0xFF, 0xFF});
  // Skips the JPEG's own start marker, since exif already begins with one.
  exif.insert(exif.end(), jpeg.begin() + 2, jpeg.end());
  // A PNG has 8 signature bytes, 8 for the IHDR length and type, then width and height, so 20
  // bytes end just before the height.
  std::vector<uint8_t> cutPng(png.begin(), png.begin() + 20);
  std::vector<uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + 8);
  std::vector<uint8_t> zeroPng = png;
  for (int i = 16; i < 20; ++i) zeroPng[i] = 0;
  std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o'};
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    bool ok;
    int w, h;
  } cases[] = {
      {"png", png, true, 33, 7},          {"jpeg", jpeg, true, 21, 45},     {"jpeg after metadata", exif, true, 21, 45},
      {"png cut in its header", cutPng, false, 0, 0}, {"jpeg cut short", cutJpeg, false, 0, 0},
      {"png of width 0", zeroPng, false, 0, 0},       {"not a picture", text, false, 0, 0},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(ReadImageSize(c.bytes.data(), c.bytes.size(), w, h), c.ok) << c.what;
    if (c.ok) EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({c.w, c.h})) << c.what;
  }
}

}  // namespace
