#include "platform/media/sprite.h"

#include <algorithm>
#include <cmath>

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

SpritePtr CircleSprite(const SpritePtr& sprite) {
  if (!sprite || !sprite->texture) return sprite;
  const ImageData& img = sprite->texture->image();
  if (img.width <= 0 || img.height <= 0 || img.rgba.size() < size_t(img.width) * size_t(img.height) * 4) return sprite;
  // The rectangle in whole pixels, top row first, inside the image.
  int x0 = std::clamp(int(std::lround(sprite->rect.x)), 0, img.width);
  int x1 = std::clamp(int(std::lround(sprite->rect.xMax())), x0, img.width);
  int y0 = std::clamp(img.height - int(std::lround(sprite->rect.yMax())), 0, img.height);
  int y1 = std::clamp(img.height - int(std::lround(sprite->rect.y)), y0, img.height);
  int side = std::min(x1 - x0, y1 - y0);
  if (side <= 0) return sprite;
  int left = x0 + (x1 - x0 - side) / 2, top = y0 + (y1 - y0 - side) / 2;
  auto at = [&](int x, int y) { return &img.rgba[(size_t(top + y) * size_t(img.width) + size_t(left + x)) * 4]; };
  bool round = true;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{side - 1, 0}, std::pair{0, side - 1}, std::pair{side - 1, side - 1}})
    round &= at(x, y)[3] < 16;
  if (round) return sprite;

  ImageData out;
  out.width = out.height = side;
  out.rgba.resize(size_t(side) * size_t(side) * 4);
  const float r = side / 2.f;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const uint8_t* in = at(x, y);
      uint8_t* o = &out.rgba[(size_t(y) * size_t(side) + size_t(x)) * 4];
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      float cover = std::clamp(r - d + 0.5f, 0.f, 1.f);  // a pixel wide ramp at the edge
      o[0] = in[0];
      o[1] = in[1];
      o[2] = in[2];
      o[3] = uint8_t(std::lround(in[3] * cover));
    }
  return Sprite::FromImage(std::move(out), sprite->name);
}
