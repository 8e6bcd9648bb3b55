#pragma once
// Pictures as the game holds them: a texture (decoded pixels, uploaded by the renderer on first
// draw; headless never uploads) and sprites cut from it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/math_types.h"
#include "platform/media/image_codec.h"

class Texture {
 public:
  explicit Texture(ImageData img);
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const ImageData& image() const { return image_; }
  uint64_t id() const { return id_; }
  size_t ByteSize() const { return image_.rgba.size(); }
  // Renderer-owned handle, created lazily on the render thread (the main thread).
  void* gpuHandle = nullptr;
  void (*gpuRelease)(void*) = nullptr;
  ~Texture();

 private:
  ImageData image_;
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
