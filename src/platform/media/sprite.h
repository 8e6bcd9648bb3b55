#pragma once
// Pictures as the game holds them: a texture (decoded pixels, uploaded by the renderer on first
// draw; headless never uploads) and sprites cut from it. A texture may also be decoded on first
// use: its size is known from the file's header, its pixels only once someone reads them, so a
// screen's layout can use every picture while only the drawn ones cost a decode.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/math_types.h"
#include "platform/media/image_codec.h"

class Texture {
 public:
  explicit Texture(ImageData img);
  // Decoded by `decode` the first time image() is read (from any thread, once). A decode that
  // fails or yields another size leaves the texture empty: nothing is drawn of it.
  Texture(int width, int height, std::function<ImageData()> decode);
  int width() const { return width_; }
  int height() const { return height_; }
  const ImageData& image() const;
  bool decoded() const { return decoded_.load(std::memory_order_acquire); }
  uint64_t id() const { return id_; }
  // What the pixels take (or will take once decoded).
  size_t ByteSize() const { return size_t(width_) * size_t(height_) * 4; }
  // Renderer-owned handle, created lazily on the render thread (the main thread).
  void* gpuHandle = nullptr;
  void (*gpuRelease)(void*) = nullptr;
  ~Texture();

 private:
  int width_ = 0, height_ = 0;
  mutable std::once_flag once_;
  mutable std::function<ImageData()> decode_;
  mutable ImageData image_;
  mutable std::atomic<bool> decoded_{false};
  uint64_t id_;
};

class Sprite {
 public:
  // A sprite over a rectangle (pixels, origin bottom-left as in the engine) of a texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> tex, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        std::string name = "");
  // The whole image, pivot at the centre.
  static std::shared_ptr<Sprite> FromImage(ImageData img, std::string name = "");

  std::string name;
  std::shared_ptr<Texture> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  // 9-slice borders in pixels: left, bottom, right, top.
  float border[4] = {0, 0, 0, 0};
  bool hasBorder() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
};

using SpritePtr = std::shared_ptr<Sprite>;

// The sprite as a circle: its centred square (a wider or taller picture is cropped, not squashed)
// with the outside made transparent and the edge smoothed. Art already round (transparent at the
// square's corners) and a sprite without pixels come back as they are.
SpritePtr CircleSprite(const SpritePtr& sprite);
