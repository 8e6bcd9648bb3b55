#pragma once
// The game window: SDL events in, the interface drawn out. Headless runs have no window and
// draw nothing, but screenshots (SDL's software renderer) work in both.
#include <cstdint>
#include <string>

#include "platform/core/engine.h"
#include "platform/media/image_codec.h"

struct SDL_Window;

class Renderer : public EngineSystem {
 public:
  struct Options {
    bool headless = true;
    int width = 1080;   // the game's screen in pixels (the window's logical size)
    int height = 1920;
    std::string title = "Twinpix";
    int windowScalePercent = 0;  // 0 = fit the desktop
    bool vsync = false;          // let the display pace the frames
  };
  // Sets the screen size, then opens the window and an accelerated renderer (a software one when
  // none is available), or nothing when headless. False and an error line when there is no
  // display. Adds the renderer to the current engine, when there is one.
  static bool Init(const Options& options);
  static void Shutdown();
  static Renderer* instance();
  static bool hasWindow();
  static SDL_Window* window();  // null headless

  // SDL events into the input queue (mouse as pointer 0, touches as fingers, wheel, keys, text,
  // all in screen pixels, y up). Closing the window quits; minimising leaves the foreground and
  // restoring returns to it (focus changes do not count). False once a quit was asked for.
  static bool PumpEvents();

  // Draws the interface to the window (nothing headless), and presents it, unless the frame
  // shows exactly what the window already shows.
  void OnRender() override;
  // Frames presented to the window so far.
  static uint64_t presentedFrames();
  // The window's renderer waits for the display's refresh when it presents.
  static bool vsync();

  // The current screen drawn by the software renderer, as pixels or as a PNG file.
  static bool RenderScreen(ImageData& out);
  static bool SaveScreenshot(const std::string& pngPath);

  struct Impl;

 private:
  Renderer() = default;
  ~Renderer() override;
};
