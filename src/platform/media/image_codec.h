#pragma once
// Picture codecs: PNG through libpng, JPEG through libjpeg-turbo. The format is always taken from
// the bytes, never from a file name (stored level pictures end in ".jpg" but hold PNG bytes).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // RGBA8, top row first, width * height * 4 bytes
};

enum class ImageFormat { Unknown, Png, Jpeg };

// By magic bytes only.
ImageFormat DetectImageFormat(const uint8_t* data, size_t size);

// Largest picture decoded unless the caller names another bound: 4096 x 4096.
inline constexpr size_t kDefaultMaxPixels = size_t{4096} * 4096;

// Decodes PNG (any colour type, 16-bit and palette included, into RGBA8) or JPEG (greyscale, RGB
// or CMYK into RGBA8) by content. Throws std::runtime_error with a readable message on empty,
// truncated, damaged or undecodable input, and on a picture of more than maxPixels pixels; the
// size comes from the header and is checked before any pixel memory is taken.
// `stop` (may be null) is read between rows: once it is set the work ends with
// std::runtime_error, so a quitting program need not wait for a large picture.
ImageData DecodeImage(const uint8_t* data, size_t size, size_t maxPixels = kDefaultMaxPixels,
                      const std::atomic<bool>* stop = nullptr);
inline ImageData DecodeImage(const std::vector<uint8_t>& b, size_t maxPixels = kDefaultMaxPixels,
                             const std::atomic<bool>* stop = nullptr) {
  return DecodeImage(b.data(), b.size(), maxPixels, stop);
}

// Checks what can be checked without decoding pixels: the format by its bytes, the size from the
// header against maxPixels, and that the file is whole and one picture: a JPEG's segments and
// scans follow one another from its start marker to an end marker that ends the bytes, a PNG's
// chunks (each with a good CRC) reach an IEND chunk that ends them. Throws std::runtime_error with
// messages like DecodeImage's; returns the width and height. Damage inside a JPEG's compressed
// data shows only in a decode.
struct ImageSize {
  int width = 0, height = 0;
};
ImageSize ProbeImage(const uint8_t* data, size_t size, size_t maxPixels = kDefaultMaxPixels);

// PNG at the given zlib level (0-9). A fully opaque image is written as RGB, otherwise RGBA.
// Throws std::runtime_error on an empty or inconsistent image or an encoder failure.
// `stop` as for DecodeImage.
std::vector<uint8_t> EncodePng(const ImageData& img, int zlibLevel = 1,
                               const std::atomic<bool>* stop = nullptr);

// The same PNG content written for speed, for pictures stored in the data folder: every row with
// the Up filter, one IDAT compressed by libdeflate at the given level (0-12; 1 is the fastest
// that still compresses). About three times faster than EncodePng at the same level, and smaller.
// Throws like EncodePng; `stop` is read between rows and around the compression.
// Its working buffers are kept by the calling thread for the next picture;
// ReleasePngScratch() frees them (a worker calls it when it runs out of work).
std::vector<uint8_t> EncodePngFast(const ImageData& img, int level = 1,
                                   const std::atomic<bool>* stop = nullptr);
void ReleasePngScratch();

// Baseline JPEG at the given quality (1-100), alpha dropped. Throws like EncodePng.
std::vector<uint8_t> EncodeJpeg(const ImageData& img, int quality = 90);

// JPEG with explicit chroma handling: full-resolution colour (4:4:4) keeps small coloured details
// crisp at some cost in size; false gives the usual 4:2:0.
std::vector<uint8_t> EncodeJpeg(const ImageData& img, int quality, bool fullChroma);
