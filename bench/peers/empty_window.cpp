// The peer the window benchmarks measure the game against: a plain SDL program that opens a
// window like the game's (same size, same logical screen, same renderer flags) and knows nothing
// of the game.
//
//   bench_empty_window first-frame        open, present one cleared frame, quit
//   bench_empty_window idle SECONDS [N]   present a frame every 1/60 s (N full-screen pictures
//                                         drawn in each, 0 by default), then quit; SIGINT and
//                                         SIGTERM quit at the next frame
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kScreenW = 1080, kScreenH = 1920;

void FittedSize(int& w, int& h) {
  double scale = 1;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    scale = std::min({1.0, usable.w * 0.95 / kScreenW, usable.h * 0.92 / kScreenH});
  w = std::max(64, int(kScreenW * scale));
  h = std::max(64, int(kScreenH * scale));
}

SDL_Texture* Picture(SDL_Renderer* r, int seed) {
  std::vector<uint32_t> px(size_t(kScreenW) * kScreenH);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x)
      px[size_t(y) * kScreenW + x] = 0xff000000u | uint32_t((x * 255 / kScreenW + seed) & 255) |
                                     (uint32_t(y * 255 / kScreenH) << 8) | (uint32_t(seed * 40 & 255) << 16);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kScreenW, kScreenH);
  if (t) SDL_UpdateTexture(t, nullptr, px.data(), kScreenW * 4);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const bool idle = argc >= 3 && std::strcmp(argv[1], "idle") == 0;
  if (!idle && !(argc >= 2 && std::strcmp(argv[1], "first-frame") == 0)) {
    std::fprintf(stderr, "usage: %s first-frame | idle SECONDS [PICTURES]\n", argv[0]);
    return 2;
  }
  const double seconds = idle ? std::atof(argv[2]) : 0;
  const int pictures = idle && argc >= 4 ? std::atoi(argv[3]) : 0;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "no display: %s\n", SDL_GetError());
    return 1;
  }
  int w = 0, h = 0;
  FittedSize(w, h);
  SDL_Window* win = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!r) {
    std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(r, kScreenW, kScreenH);
  std::vector<SDL_Texture*> textures;
  for (int i = 0; i < pictures; ++i) textures.push_back(Picture(r, i));

  using Clk = std::chrono::steady_clock;
  const auto frame = std::chrono::duration_cast<Clk::duration>(std::chrono::duration<double>(1.0 / 60));
  const auto end = Clk::now() + std::chrono::duration_cast<Clk::duration>(std::chrono::duration<double>(seconds));
  auto next = Clk::now();
  bool quit = false;
  do {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = true;  // SDL turns SIGINT and SIGTERM into this
    if (quit) break;
    SDL_SetRenderDrawColor(r, 27, 31, 59, 255);
    SDL_RenderClear(r);
    for (SDL_Texture* t : textures) SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
    next += frame;
    if (next > Clk::now()) std::this_thread::sleep_until(next);
  } while (idle && Clk::now() < end);

  for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
