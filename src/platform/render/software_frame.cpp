/*
 * Draws the interface into a memory surface through SDL's software renderer and copies the pixels
 * out, with no window involved. The constructor builds surface, renderer and DrawContext in turn,
 * each needing the one before, and the destructor releases them backwards. Draw must come before
 * Read for the picture to hold anything.
 */
#include "platform/render/software_frame.h"

#include <SDL.h>

#include <cstring>

#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/render/draw_context.h"
#include "platform/ui/ui.h"

SoftwareFrame::SoftwareFrame(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) {
    Log::Error("Software frame of an empty size");
    return;
  }
  // RGBA32 means bytes in the order R, G, B, A on any machine, which lets Read copy rows
  // unconverted.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    Log::Error(std::string("Software renderer failed: ") + SDL_GetError());
    return;
  }
  context_ = std::make_unique<DrawContext>(renderer_, DrawContext::Kind::Software);
}

SoftwareFrame::~SoftwareFrame() {
  context_.reset();  // its textures belong to the renderer
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

void SoftwareFrame::DrawScreen() {
  Camera* cam = Camera::main();
  Draw(EventSystem::DrawList(), cam ? cam->backgroundColor : Color::Black());
}

void SoftwareFrame::Draw(const std::vector<DrawItem>& items, Color background) {
  if (!renderer_) return;
  context_->Draw(items, background, width_, height_, 1.f);
  // SDL batches drawing commands; the flush gets them into the surface, which Read accesses
  // directly.
  SDL_RenderFlush(renderer_);
}

ImageData SoftwareFrame::Read() const {
  ImageData img;
  if (!surface_) return img;
  img.width = width_;
  img.height = height_;
  img.rgba.resize(size_t(width_) * height_ * 4);
  // Copied row by row because the surface's pitch may exceed width * 4.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&img.rgba[size_t(y) * width_ * 4], static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch,
                size_t(width_) * 4);
  // Every fourth byte is alpha, forced to 255 so the image is opaque whatever blending left there.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}
