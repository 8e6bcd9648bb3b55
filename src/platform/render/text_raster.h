#pragma once
// Lays out and rasterises a block of UTF-8 text: lines wrapped at word breaks (any character for
// Chinese), each glyph from DejaVu or, when DejaVu lacks it, from the Chinese fallback font.
#include <string>

struct SDL_Surface;

class TextRaster {
 public:
  enum class Align { Left, Center, Right };
  struct Size {
    int width = 0;
    int height = 0;
    int lines = 0;
    bool splitWord = false;  // a word wider than the wrap width was broken inside
  };
  // Pixel size of the block; wrapWidth 0 = no wrapping (hard breaks only).
  static Size Measure(const std::string& utf8, int pixelSize, bool bold, int wrapWidth);
  // White glyphs whose alpha is the coverage, each line aligned within the block. ARGB8888;
  // the caller frees it. Null for text with nothing to draw or without fonts.
  static SDL_Surface* Render(const std::string& utf8, int pixelSize, bool bold, int wrapWidth, Align align);
};
