#include "platform/media/sprite.h"

namespace {
std::atomic<uint64_t> g_nextTextureId{1};
}

Texture::Texture(ImageData img) : image_(std::move(img)), id_(g_nextTextureId.fetch_add(1)) {}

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
