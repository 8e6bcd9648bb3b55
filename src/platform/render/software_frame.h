#pragma once
// The screen drawn by SDL's software renderer into memory: screenshots, and headless checks of
// what a frame shows. Needs no display.
#include <memory>
#include <vector>

#include "platform/core/math_types.h"
#include "platform/media/image_codec.h"

struct SDL_Surface;
struct SDL_Renderer;
struct DrawItem;
class DrawContext;

class SoftwareFrame {
 public:
  SoftwareFrame(int width, int height);
  ~SoftwareFrame();
  SoftwareFrame(const SoftwareFrame&) = delete;
  SoftwareFrame& operator=(const SoftwareFrame&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The interface's draw list over the main camera's background.
  void DrawScreen();
  void Draw(const std::vector<DrawItem>& items, Color background);
  // The pixels drawn, top row first, opaque.
  ImageData Read() const;
  DrawContext& context() { return *context_; }

 private:
  int width_, height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<DrawContext> context_;
};
