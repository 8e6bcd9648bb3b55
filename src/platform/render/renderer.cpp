/*
 * Connects one SDL window to the engine through a single Impl held in g_impl. Init creates the
 * window, renderer and DrawContext and registers the Renderer with the engine; headless, it makes
 * only the Impl and the Renderer. PumpEvents turns SDL events into InputQueue calls and foreground
 * or quit requests, while OnRender draws the current draw list and presents it if it changed.
 * Shutdown takes everything down in reverse order of dependence. Screenshots bypass this state and
 * use a SoftwareFrame of their own.
 */
#include "platform/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/render/draw_context.h"
#include "platform/render/software_frame.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

struct Renderer::Impl {
  Renderer* self = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<DrawContext> context;
  bool minimized = false;
  bool background = false;  // left the foreground (minimised or sent away by the system)
  uint64_t presented = 0;   // frames presented to the window
  bool vsync = false;       // presents wait for the display's refresh
  // SDL finger ids mapped to the small touch numbers the input queue gets; an entry lives from
  // finger down to finger up.
  std::map<SDL_FingerID, int> fingers;
};

namespace {

Renderer::Impl* g_impl = nullptr;

bool QuitAsked() { return Engine::Exists() && Engine::Current().quitRequested(); }

void SetForeground(bool fg) {
  // Does nothing when the state is unchanged, so a minimise reported both as a window event and as
  // an app event reaches the engine once.
  if (!g_impl || g_impl->background == !fg) return;
  g_impl->background = !fg;
  if (Engine::Exists()) Engine::Current().SetForeground(fg);
}

void RequestQuit() {
  if (Engine::Exists()) Application::Quit();
}

// Engine screen pixels are y-up; SDL's are y-down.
Vector2 FromSdl(float x, float y) { return Vector2(x, float(Screen::height()) - y); }

// Gives a finger its touch number, or -1 when it is unknown and create is false. With touches 0
// and 1 held, lifting 0 frees that number: the next finger down becomes 0 while the other stays 1.
int FingerIndex(SDL_FingerID id, bool create) {
  auto& m = g_impl->fingers;
  if (auto it = m.find(id); it != m.end()) return it->second;
  if (!create) return -1;
  // The lowest free number, as a phone numbers its touches.
  int n = 0;
  while (std::any_of(m.begin(), m.end(), [n](const auto& kv) { return kv.second == n; })) ++n;
  m[id] = n;
  return n;
}

void HandleWindowEvent(const SDL_WindowEvent& w) {
  // The window may have lost what it showed: the next frame is drawn whatever it holds.
  if (g_impl->context && w.event != SDL_WINDOWEVENT_FOCUS_GAINED && w.event != SDL_WINDOWEVENT_FOCUS_LOST &&
      w.event != SDL_WINDOWEVENT_ENTER && w.event != SDL_WINDOWEVENT_LEAVE && w.event != SDL_WINDOWEVENT_MOVED)
    g_impl->context->Invalidate();
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE:
      RequestQuit();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      g_impl->minimized = true;
      SetForeground(false);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      // SDL also sends these events for windows that were not minimised, such as when first shown,
      // and those must not count as a return to the foreground.
      if (g_impl->minimized) {
        g_impl->minimized = false;
        SetForeground(true);
      }
      break;
    default:
      break;  // focus changes are not foreground changes
  }
}

void HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      RequestQuit();
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      SetForeground(false);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetForeground(true);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as fingers; their mouse copies are dropped.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        InputQueue::MouseDown(FromSdl(float(e.button.x), float(e.button.y)));
      else
        InputQueue::MouseUp(FromSdl(float(e.button.x), float(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      InputQueue::MouseMove(FromSdl(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        InputQueue::DropFile(e.drop.file);
        // SDL hands ownership of the dropped path to the receiver of the event, so it is freed
        // after the queue has had it.
        SDL_free(e.drop.file);
      }
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      float dy = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
      if (dy != 0) InputQueue::Wheel(dy);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Fingers that SDL synthesises from the mouse are skipped, because the mouse events already
      // deliver that input.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      // The renderer has already mapped the position into its logical screen (0..1).
      Vector2 p(e.tfinger.x * float(Screen::width()), (1.f - e.tfinger.y) * float(Screen::height()));
      // Only a finger going down may take a number; a motion or lift without a known press gets -1
      // and is dropped below.
      int id = FingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) break;
      if (e.type == SDL_FINGERDOWN) {
        InputQueue::TouchDown(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        InputQueue::TouchMove(id, p);
      } else {
        InputQueue::TouchUp(id, p);
        // The number is released only after TouchUp has used it, which makes it available to the
        // next finger.
        g_impl->fingers.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_KEYDOWN:
      // A held back key steps back once, not through every panel and screen.
      if (e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)) break;
      InputQueue::Key(SDL_GetKeyName(e.key.keysym.sym));
      break;
    case SDL_TEXTINPUT:
      InputQueue::Text(e.text.text);
      break;
    default:
      break;  // pinch gestures come through the finger events
  }
}

// The largest portrait window that fits the desktop's usable area.
void WindowSize(const Renderer::Options& o, int& w, int& h) {
  double scale = 1;
  if (o.windowScalePercent > 0) {
    scale = o.windowScalePercent / 100.0;
  } else {
    // A 1080x1920 screen on a usable area of 1920x1040 gets min(1, 1.69, 0.498), so the height
    // decides and the window is 538x956. If the bounds cannot be read, the scale stays 1. An
    // explicit percentage skips this fit and may exceed the desktop.
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
      scale = std::min({1.0, usable.w * 0.95 / o.width, usable.h * 0.92 / o.height});
  }
  w = std::max(64, int(o.width * scale));
  h = std::max(64, int(o.height * scale));
}

}  // namespace

Renderer::~Renderer() = default;

bool Renderer::Init(const Options& o) {
  // A repeated Init replaces the previous window. The old one is gone even if the new one then
  // fails to open.
  Shutdown();
  Screen::SetSize(o.width, o.height);
  auto impl = std::make_unique<Impl>();
  if (!o.headless) {
    // The scale quality is read when a texture is created, so it has to be set before anything is
    // drawn.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      Log::Error(std::string("No display available: ") + SDL_GetError());
      return false;
    }
    int w = 0, h = 0;
    WindowSize(o, w, h);
    impl->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (impl->window) {
      Uint32 flags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
      impl->renderer = SDL_CreateRenderer(impl->window, -1, flags);
      // Flags of 0 let SDL pick whatever renderer it has, including its software one, and no
      // longer ask for vsync.
      if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    }
    if (!impl->renderer) {
      Log::Error(std::string("No display available: ") + SDL_GetError());
      // Impl has no destructor that releases SDL handles, so a failed start must undo the window
      // and the subsystems by hand.
      if (impl->window) SDL_DestroyWindow(impl->window);
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return false;
    }
    SDL_RendererInfo info{};
    // Asks the renderer what it really does, since the vsync request may have been refused or
    // dropped by the second attempt.
    impl->vsync = SDL_GetRendererInfo(impl->renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    SDL_SetWindowMinimumSize(impl->window, std::max(32, w / 4), std::max(32, h / 4));
    // With a logical size SDL scales and letterboxes the output and reports mouse positions in
    // screen pixels, which the event code relies on.
    SDL_RenderSetLogicalSize(impl->renderer, o.width, o.height);
    impl->context = std::make_unique<DrawContext>(impl->renderer, DrawContext::Kind::Window);
  }
  impl->self = new Renderer();
  // Ownership passes to g_impl here, and Shutdown is what deletes it.
  g_impl = impl.release();
  if (Engine::Exists()) Engine::Current().AddSystem(g_impl->self);
  return true;
}

void Renderer::Shutdown() {
  if (!g_impl) return;
  // The engine must let go of the Renderer before it is deleted below.
  if (Engine::Exists()) Engine::Current().RemoveSystem(g_impl->self);
  g_impl->context.reset();  // picture textures go before their renderer
  if (g_impl->renderer) SDL_DestroyRenderer(g_impl->renderer);
  if (g_impl->window) {
    SDL_DestroyWindow(g_impl->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  delete g_impl->self;
  delete g_impl;
  g_impl = nullptr;
}

Renderer* Renderer::instance() { return g_impl ? g_impl->self : nullptr; }
bool Renderer::hasWindow() { return g_impl && g_impl->window; }
SDL_Window* Renderer::window() { return g_impl ? g_impl->window : nullptr; }

bool Renderer::PumpEvents() {
  if (g_impl && g_impl->window) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
  }
  // Headless runs poll nothing but still report a requested quit. Without an engine the result is
  // true.
  return !QuitAsked();
}

void Renderer::OnRender() {
  if (!g_impl || !g_impl->renderer || g_impl->minimized) return;
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(g_impl->renderer, &lw, &lh);
  // The screen size can change after Init; the logical size follows it here, and the frame is
  // redrawn even if its items are the same.
  if (lw != Screen::width() || lh != Screen::height()) {
    SDL_RenderSetLogicalSize(g_impl->renderer, Screen::width(), Screen::height());
    g_impl->context->Invalidate();
  }
  float sx = 1, sy = 1;
  // Read after the logical size is set, because that call changes the scale. A 1080x1920 screen in
  // a 540x960 output gives 0.5, and texts are rasterised at that scale.
  SDL_RenderGetScale(g_impl->renderer, &sx, &sy);
  Camera* cam = Camera::main();
  // A frame that shows what the window already shows is neither drawn nor presented: an idle
  // screen costs its layout, not a redraw of every picture.
  if (!g_impl->context->DrawIfChanged(EventSystem::DrawList(), cam ? cam->backgroundColor : Color::Black(),
                                      Screen::width(), Screen::height(), std::min(sx, sy)))
    return;
  SDL_RenderPresent(g_impl->renderer);
  ++g_impl->presented;
}

uint64_t Renderer::presentedFrames() { return g_impl ? g_impl->presented : 0; }
bool Renderer::vsync() { return g_impl && g_impl->vsync; }

// Needs neither Init nor a window. When the frame cannot be set up it returns false and leaves out
// untouched.
bool Renderer::RenderScreen(ImageData& out) {
  SoftwareFrame frame(Screen::width(), Screen::height());
  if (!frame.ok()) return false;
  EventSystem::UpdateCanvases();
  frame.DrawScreen();
  out = frame.Read();
  return true;
}

bool Renderer::SaveScreenshot(const std::string& pngPath) {
  ImageData img;
  if (!RenderScreen(img)) {
    Log::Error("Screenshot failed: " + pngPath);
    return false;
  }
  try {
    std::vector<uint8_t> png = EncodePng(img, 1);
    std::ofstream out(pngPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // Closing first flushes the buffered bytes, so the check below catches a failed open, write or
    // final flush alike; the stream itself does not throw.
    out.close();
    if (!out) throw std::runtime_error("could not write the file");
  } catch (const std::exception& e) {
    Log::Error("Screenshot failed: " + pngPath + ": " + e.what());
    return false;
  }
  return true;
}
