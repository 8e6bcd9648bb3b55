#include "platform/media/image_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include "fixtures/bad_pictures.h"

namespace {

// A picture with smooth gradients, hard edges and varying alpha: enough structure that a codec
// that swaps channels, flips rows or drops a row shows up.
ImageData TestPicture(int w, int h, bool opaque) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = (x / 8 + y / 8) % 2 ? 200 : 40;
      p[3] = opaque ? 255 : uint8_t((x + y) * 7);
    }
  return img;
}

double MeanAbsDiff(const ImageData& a, const ImageData& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / double(a.rgba.size());
}

TEST(ImageCodec, PngRoundTripIsExactWithAndWithoutAlpha) {
  for (bool opaque : {false, true}) {
    ImageData img = TestPicture(67, 41, opaque);  // odd sizes catch stride mistakes
    for (int level : {0, 1, 9}) {
      std::vector<uint8_t> bytes = EncodePng(img, level);
      EXPECT_EQ(DetectImageFormat(bytes.data(), bytes.size()), ImageFormat::Png);
      ImageData back = DecodeImage(bytes);
      ASSERT_EQ(back.width, img.width);
      ASSERT_EQ(back.height, img.height);
      EXPECT_EQ(back.rgba, img.rgba) << "opaque=" << opaque << " level=" << level;
    }
  }
  // Opaque pictures drop the alpha channel, so they come out clearly smaller.
  EXPECT_LT(EncodePng(TestPicture(64, 64, true), 0).size() * 5,
            EncodePng(TestPicture(64, 64, false), 0).size() * 4);
}

// libpng itself (not the game's decoder, which reads these files without it), into RGBA.
ImageData LibpngRead(const std::vector<uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw std::runtime_error(image.message);
  image.format = PNG_FORMAT_RGBA;
  ImageData out;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error(image.message);
  }
  return out;
}

// The stored-picture encoder writes its own chunks: libpng must read them back to the same
// pixels, at every level, with and without alpha, in sizes that catch stride mistakes.
TEST(ImageCodec, FastPngIsReadByLibpngExactlyAndChecksItsInput) {
  for (bool opaque : {false, true}) {
    for (auto [w, h] : {std::pair{67, 41}, std::pair{2, 2}, std::pair{300, 2}}) {
      ImageData img = TestPicture(w, h, opaque);
      for (int level : {0, 1, 12}) {
        std::vector<uint8_t> bytes = EncodePngFast(img, level);
        ASSERT_EQ(DetectImageFormat(bytes.data(), bytes.size()), ImageFormat::Png);
        ImageData back = LibpngRead(bytes);
        ASSERT_EQ(back.width, img.width);
        ASSERT_EQ(back.height, img.height);
        EXPECT_EQ(back.rgba, img.rgba) << "opaque=" << opaque << " level=" << level << " " << w << "x" << h;
        EXPECT_EQ(DecodeImage(bytes).rgba, img.rgba);
      }
    }
  }
  // Opaque pictures are written as RGB, as EncodePng writes them.
  EXPECT_LT(EncodePngFast(TestPicture(64, 64, true), 0).size() * 5,
            EncodePngFast(TestPicture(64, 64, false), 0).size() * 4);
  // A cut-off file fails in libpng, so the chunk CRCs and the zlib stream are really checked.
  std::vector<uint8_t> cut = EncodePngFast(TestPicture(67, 41, true), 1);
  cut.resize(cut.size() - 20);
  EXPECT_THROW(LibpngRead(cut), std::runtime_error);
  EXPECT_THROW(DecodeImage(cut), std::runtime_error);
  ImageData empty;
  EXPECT_THROW(EncodePngFast(empty), std::runtime_error);
  EXPECT_THROW(EncodePngFast(TestPicture(8, 8, true), 13), std::runtime_error);
  std::atomic<bool> stop{true};
  EXPECT_THROW(EncodePngFast(TestPicture(8, 8, true), 1, &stop), std::runtime_error);
}

TEST(ImageCodec, JpegRoundTripIsCloseAndDeterministic) {
  ImageData img = TestPicture(80, 60, true);
  for (bool fullChroma : {false, true}) {
    std::vector<uint8_t> bytes = EncodeJpeg(img, 95, fullChroma);
    EXPECT_EQ(DetectImageFormat(bytes.data(), bytes.size()), ImageFormat::Jpeg);
    EXPECT_EQ(bytes, EncodeJpeg(img, 95, fullChroma));
    ImageData back = DecodeImage(bytes);
    ASSERT_EQ(back.width, 80);
    ASSERT_EQ(back.height, 60);
    // Hard blue checker edges are the worst case for halved chroma.
    EXPECT_LT(MeanAbsDiff(back, img), fullChroma ? 2.0 : 8.0) << fullChroma;
    for (size_t i = 3; i < back.rgba.size(); i += 4) ASSERT_EQ(back.rgba[i], 255);
  }
  EXPECT_LT(EncodeJpeg(img, 30).size(), EncodeJpeg(img, 95).size());
}

// PNG files in every colour type the level pictures and photos may come in, with their expected
// RGBA pixels (made by hand with zlib, not by libpng, so the decoder is checked independently).
struct PngCase {
  const char* name;
  int width, height;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> rgba;
};

TEST(ImageCodec, DecodesEveryPngColourTypeToRgba) {
  const PngCase cases[] = {
  {"gray8", 3, 2,
   {137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82,0,0,0,3,0,0,0,2,8,0,0,0,0,184,31,57,198,0,0,0,16,73,68,65,84,120,156,99,96,104,248,207,192,37,34,7,0,8,103,1,188,156,103,53,160,0,0,0,0,73,69,78,68,174,66,96,130},
   {0,0,0,255,128,128,128,255,255,255,255,255,10,10,10,255,20,20,20,255,30,30,30,255}},
  {"gray2", 4, 1,
   {137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82,0,0,0,4,0,0,0,1,2,0,0,0,0,150,231,72,176,0,0,0,10,73,68,65,84,120,156,99,144,6,0,0,29,0,28,142,244,245,33,0,0,0,0,73,69,78,68,174,66,96,130},
   {0,0,0,255,85,85,85,255,170,170,170,255,255,255,255,255}},
  {"palette_trns", 3, 1,
   {137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82,0,0,0,3,0,0,0,1,8,3,0,0,0,44,62,228,134,0,0,0,9,80,76,84,69,255,0,0,0,255,0,0,0,255,45,74,205,138,0,0,0,3,116,82,78,83,255,128,0,127,109,104,120,0,0,0,12,73,68,65,84,120,156,99,96,96,100,2,0,0,8,0,4,54,224,176,166,0,0,0,0,73,69,78,68,174,66,96,130},
   {255,0,0,255,0,255,0,128,0,0,255,0}},
  {"rgb16", 2, 1,
   {137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82,0,0,0,2,0,0,0,1,16,2,0,0,0,43,208,52,158,0,0,0,21,73,68,65,84,120,156,99,248,255,191,129,129,129,65,200,100,245,89,134,255,0,35,120,5,60,60,49,135,22,0,0,0,0,73,69,78,68,174,66,96,130},
   {255,128,0,255,18,171,0,255}},
  {"gray_alpha", 2, 1,
   {137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82,0,0,0,2,0,0,0,1,8,4,0,0,0,94,43,183,1,0,0,0,13,73,68,65,84,120,156,99,48,58,145,194,0,0,3,237,1,95,56,231,189,55,0,0,0,0,73,69,78,68,174,66,96,130},
   {50,50,50,200,100,100,100,0}},
  };
  for (const PngCase& c : cases) {
    ImageData img = DecodeImage(c.bytes);
    EXPECT_EQ(img.width, c.width) << c.name;
    EXPECT_EQ(img.height, c.height) << c.name;
    EXPECT_EQ(img.rgba, c.rgba) << c.name;
  }
}

// libpng writing one filter on every row, with a colour-key transparency chunk when asked.
std::vector<uint8_t> LibpngWrite(const ImageData& img, bool alpha, int filter, bool colourKey) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, img.width, img.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, filter);
  png_color_16 key{};
  key.red = img.rgba[0];
  key.green = img.rgba[1];
  key.blue = img.rgba[2];
  if (colourKey) png_set_tRNS(png, info, nullptr, 0, &key);
  png_write_info(png, info);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < img.height; ++y)
    png_write_row(png, const_cast<uint8_t*>(img.rgba.data()) + size_t(y) * img.width * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// 8-bit RGB and RGBA (every stored picture) are read without libpng: each row filter on its own,
// split image data, and a colour key (which libpng turns into alpha) must all come out as libpng
// would give them.
TEST(ImageCodec, DirectPngReadingMatchesLibpngForEveryFilter) {
  for (bool alpha : {false, true}) {
    const ImageData img = TestPicture(37, 23, !alpha);
    for (int filter : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                       PNG_ALL_FILTERS}) {
      const std::vector<uint8_t> bytes = LibpngWrite(img, alpha, filter, false);
      EXPECT_EQ(DecodeImage(bytes).rgba, img.rgba) << "alpha=" << alpha << " filter=" << filter;
      EXPECT_EQ(LibpngRead(bytes).rgba, img.rgba);
    }
  }
  ImageData keyed = TestPicture(37, 23, true);
  ImageData back = DecodeImage(LibpngWrite(keyed, false, PNG_FILTER_UP, true));
  EXPECT_EQ(back.rgba[3], 0) << "the colour key became transparent";
  EXPECT_EQ(back.rgba[7], 255);
}

// What the walk checks of a picture it keeps as downloaded without showing it: format, size bound
// and a whole file; damage inside the data is left to the decode when it is shown.
TEST(ImageCodec, ProbeChecksFormatSizeAndWholenessWithoutDecoding) {
  const std::vector<uint8_t> png = EncodePngFast(TestPicture(40, 30, true)), jpg = EncodeJpeg(TestPicture(24, 16, true));
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  EXPECT_EQ(ProbeImage(png.data(), png.size()).width, 40);
  EXPECT_EQ(ProbeImage(jpg.data(), jpg.size()).height, 16);
  const std::vector<uint8_t> half = bad_pictures::HalfJpegWithEnd();
  EXPECT_NO_THROW(ProbeImage(half.data(), half.size()));
  EXPECT_THROW(DecodeImage(half), std::runtime_error);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t maxPixels;
    const char* message;
  } cases[] = {
      {"png cut short", cut(png, png.size() - 5), kDefaultMaxPixels, "truncated"},
      {"jpeg cut short", cut(jpg, jpg.size() - 100), kDefaultMaxPixels, "JPEG decode failed"},
      {"png over the bound", png, 1199, "picture of 40x30 pixels is larger than 1199 pixels"},
      {"jpeg claiming 60000x60000", bad_pictures::JpegClaiming(60000, 60000, true), kDefaultMaxPixels, "60000x60000"},
      {"garbage", std::vector<uint8_t>(100, 7), kDefaultMaxPixels, "unknown image format"},
      {"empty", {}, kDefaultMaxPixels, "empty"},
  };
  for (const Case& c : cases) {
    try {
      ProbeImage(c.bytes.data(), c.bytes.size(), c.maxPixels);
      ADD_FAILURE() << c.name << " passed";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// JPEGs of the shapes a server may send: progressive (several scans, tables between them),
// with restart markers inside the scan, with a comment holding an end marker's bytes.
std::vector<uint8_t> LibjpegWrite(const ImageData& img, bool progressive, int restartRows, const char* comment) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(img.width);
  c.image_height = JDIMENSION(img.height);
  c.input_components = 4;
  c.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  c.restart_in_rows = restartRows;
  jpeg_start_compress(&c, TRUE);
  if (comment) jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(comment), unsigned(std::strlen(comment)));
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(img.rgba.data()) + size_t(c.next_scanline) * img.width * 4;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// A picture kept as downloaded is checked only by the probe, so the probe must refuse a body cut
// anywhere, one that starts over or carries another after it, and a PNG damaged anywhere; and it
// must pass every whole picture, whatever its layout.
TEST(ImageCodec, ProbeRefusesEveryCutAndRestartedBodyAndPassesWholeOnes) {
  const ImageData img = TestPicture(48, 40, true);
  const std::vector<uint8_t> baseline = EncodeJpeg(img, 90), png = EncodePngFast(img),
                             libpngPng = EncodePng(TestPicture(48, 40, false), 6);
  const struct Whole {
    const char* name;
    std::vector<uint8_t> bytes;
  } wholes[] = {
      {"baseline jpeg", baseline},
      {"progressive jpeg", LibjpegWrite(img, true, 0, nullptr)},
      {"jpeg with restart markers", LibjpegWrite(img, false, 1, nullptr)},
      {"jpeg with an end marker in a comment", LibjpegWrite(img, false, 0, "a\xFF\xD9z")},
      {"stored png", png},
      {"libpng png", libpngPng},
  };
  for (const Whole& w : wholes) {
    SCOPED_TRACE(w.name);
    ASSERT_NO_THROW(ProbeImage(w.bytes.data(), w.bytes.size()));
    for (size_t n = 0; n < w.bytes.size(); ++n)
      EXPECT_THROW(ProbeImage(w.bytes.data(), n), std::runtime_error) << "cut to " << n << " of " << w.bytes.size();
  }

  auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<uint8_t> flipped = png;
  flipped[flipped.size() / 2] ^= 0x10;  // inside the image data
  size_t scan = 2;  // the start-of-scan marker
  while (!(baseline[scan] == 0xFF && baseline[scan + 1] == 0xDA)) ++scan;
  const std::vector<uint8_t> cutInScan(baseline.begin(), baseline.begin() + scan + (baseline.size() - scan) / 2);
  const struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  } bads[] = {
      {"jpeg started over in its scan", join(cutInScan, baseline)},
      {"jpeg with another after it", join(baseline, baseline)},
      {"jpeg with bytes after its end", join(baseline, {0, 0, 0, 0})},
      {"png started over after half", join(std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), png)},
      {"png with another after it", join(png, png)},
      {"png with a byte changed", flipped},
  };
  for (const Bad& b : bads)
    EXPECT_THROW(ProbeImage(b.bytes.data(), b.bytes.size()), std::runtime_error) << b.name;
}

TEST(ImageCodec, FormatComesFromTheBytesOnly) {
  std::vector<uint8_t> png = EncodePng(TestPicture(16, 16, true));
  std::vector<uint8_t> jpg = EncodeJpeg(TestPicture(16, 16, true));
  EXPECT_EQ(DetectImageFormat(png.data(), png.size()), ImageFormat::Png);
  EXPECT_EQ(DetectImageFormat(jpg.data(), jpg.size()), ImageFormat::Jpeg);
  EXPECT_EQ(DetectImageFormat(png.data(), 7), ImageFormat::Unknown);  // magic cut short
  EXPECT_EQ(DetectImageFormat(nullptr, 0), ImageFormat::Unknown);
  const uint8_t text[] = "GIF89a not a picture";
  EXPECT_EQ(DetectImageFormat(text, sizeof text), ImageFormat::Unknown);
  // PNG bytes stored as "12.jpg" still decode as PNG: the name never reaches the decoder.
  EXPECT_EQ(DecodeImage(png).width, 16);
}

TEST(ImageCodec, BadInputThrowsReadableErrors) {
  std::vector<uint8_t> png = EncodePng(TestPicture(64, 48, false), 9);
  std::vector<uint8_t> jpg = EncodeJpeg(TestPicture(64, 48, true), 90);
  auto cut = [](const std::vector<uint8_t>& b, size_t n) {
    return std::vector<uint8_t>(b.begin(), b.begin() + n);
  };
  std::vector<uint8_t> pngGarbage(png.begin(), png.begin() + 8);
  pngGarbage.resize(200, 0x5A);
  std::vector<uint8_t> jpgGarbage = {0xFF, 0xD8, 0xFF};
  jpgGarbage.resize(200, 0x5A);
  std::vector<uint8_t> badCrc = png;
  badCrc[30] ^= 0xFF;  // inside IHDR
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"garbage", std::vector<uint8_t>(100, 0x42)},
      {"png magic only", cut(png, 8)},
      {"png cut in header", cut(png, 20)},
      {"png cut in pixels", cut(png, png.size() / 2)},
      {"png without end", cut(png, png.size() - 6)},
      {"png magic then garbage", pngGarbage},
      {"png bad header checksum", badCrc},
      {"jpeg magic only", cut(jpg, 3)},
      {"jpeg cut in header", cut(jpg, 100)},
      {"jpeg cut in pixels", cut(jpg, jpg.size() / 2)},
      {"jpeg magic then garbage", jpgGarbage},
      {"jpeg cut in pixels then end marker", bad_pictures::HalfJpegWithEnd()},
  };
  for (const auto& c : cases) {
    try {
      DecodeImage(c.bytes);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::runtime_error& e) {
      EXPECT_GT(std::string(e.what()).size(), 10u) << c.name;
    }
  }
  EXPECT_THROW(EncodePng(ImageData{}), std::runtime_error);
  ImageData inconsistent = TestPicture(8, 8, true);
  inconsistent.rgba.pop_back();
  EXPECT_THROW(EncodeJpeg(inconsistent), std::runtime_error);
  EXPECT_THROW(EncodePng(TestPicture(8, 8, true), 12), std::runtime_error);
}

// The size in the header is checked before the decoder takes memory for the pixels: a few
// hundred bytes must not be able to claim gigabytes.
TEST(ImageCodec, PicturesLargerThanTheBoundAreRefusedFromTheirHeader) {
  using namespace bad_pictures;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* size;
  } cases[] = {
      {"png just over 4096x4096", PngClaiming(4097, 4096), "4097x4096"},
      {"png 16384x16384", PngClaiming(16384, 16384), "16384x16384"},
      {"png 60000x60000", PngClaiming(60000, 60000), "60000x60000"},
      {"jpeg just over 4096x4096", JpegClaiming(4096, 4097, false), "4096x4097"},
      {"jpeg 60000x60000", JpegClaiming(60000, 60000, false), "60000x60000"},
  };
  for (const auto& c : cases) {
    try {
      DecodeImage(c.bytes);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(std::string("picture of ") + c.size + " pixels is larger than 16777216 pixels"),
                std::string::npos)
          << c.name << ": " << what;
    }
  }
  // The bound is the caller's: exactly as many pixels as allowed decode, one more does not.
  const std::vector<uint8_t> png = EncodePng(TestPicture(40, 30, false));
  const std::vector<uint8_t> jpg = EncodeJpeg(TestPicture(40, 30, true));
  for (const auto* bytes : {&png, &jpg}) {
    EXPECT_EQ(DecodeImage(*bytes, 1200).width, 40);
    EXPECT_THROW(DecodeImage(*bytes, 1199), std::runtime_error);
  }
}

// A quitting program sets the flag; the codec stops at its next row instead of finishing.
TEST(ImageCodec, StopFlagEndsDecodingAndEncodingAtTheNextRow) {
  const ImageData img = TestPicture(64, 48, true);
  const std::vector<uint8_t> png = EncodePng(img), jpg = EncodeJpeg(img);
  std::atomic<bool> stop{true};
  for (const auto* bytes : {&png, &jpg}) {
    try {
      DecodeImage(*bytes, kDefaultMaxPixels, &stop);
      ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("stopped"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(EncodePng(img, 1, &stop), std::runtime_error);
  // Unset, the flag changes nothing.
  stop = false;
  EXPECT_EQ(DecodeImage(png, kDefaultMaxPixels, &stop).rgba, img.rgba);
  EXPECT_EQ(DecodeImage(jpg, kDefaultMaxPixels, &stop).width, 64);
  EXPECT_EQ(EncodePng(img, 1, &stop), png);

  // Set while a large picture is being encoded, it ends the work part-way.
  const ImageData large = bad_pictures::Plain(2048, 2048);
  std::thread quitter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
  });
  EXPECT_THROW(EncodePng(large, 9, &stop), std::runtime_error);
  quitter.join();
}

}  // namespace
