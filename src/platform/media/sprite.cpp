#include "platform/media/sprite.h"

namespace {
std::atomic<uint64_t> g_nextTextureId{1};
}

Texture::Texture(ImageData img)
    : width_(img.width), height_(img.height), image_(std::move(img)), decoded_(true),
      id_(g_nextTextureId.fetch_add(1)) {}

Texture::Texture(int width, int height, std::function<ImageData()> decode)
    : width_(width), height_(height), decode_(std::move(decode)), id_(g_nextTextureId.fetch_add(1)) {}

const ImageData& Texture::image() const {
  if (decoded_.load(std::memory_order_acquire)) return image_;
  std::call_once(once_, [this] {
    ImageData img = decode_ ? decode_() : ImageData{};
    decode_ = nullptr;  // the compressed bytes it holds are no longer needed
    if (img.width == width_ && img.height == height_) image_ = std::move(img);
    decoded_.store(true, std::memory_order_release);
  });
  return image_;
}

Texture::~Texture() {
  // The renderer's handle dies with the pixels; textures are released on the main thread.
  if (gpuHandle && gpuRelease) gpuRelease(gpuHandle);
  gpuHandle = nullptr;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> tex, Rect rect, Vector2 pivot, std::string name) {
  auto s = std::make_shared<Sprite>();
  s->texture = std::move(tex);
  s->rect = rect;
  s->pivot = pivot;
  s->name = std::move(name);
  return s;
}

std::shared_ptr<Sprite> Sprite::FromImage(ImageData img, std::string name) {
  Rect r(0, 0, float(img.width), float(img.height));
  return Create(std::make_shared<Texture>(std::move(img)), r, {0.5f, 0.5f}, std::move(name));
}
