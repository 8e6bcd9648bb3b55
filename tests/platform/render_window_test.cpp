// The window path on SDL's dummy video driver with the software renderer: no display needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/render/draw_context.h"
#include "platform/render/renderer.h"
#include "platform/ui/back_press.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace {

class PauseProbe : public Behaviour {
 public:
  std::vector<bool> pauses;
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    Renderer::Options o;
    o.headless = false;
    o.width = 200;
    o.height = 300;
    o.windowScalePercent = 50;
    if (!Renderer::Init(o)) GTEST_SKIP() << "no dummy video driver";
    Ui::Install();
    canvas = Ui::CreateCanvas("Canvas");
    canvas->GetComponent<CanvasScaler>()->referenceResolution = Vector2(200, 300);
  }
  void TearDown() override {
    Ui::Uninstall();
    Renderer::Shutdown();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    Screen::SetSize(1080, 1920);
  }
  Uint32 WindowId() { return SDL_GetWindowID(Renderer::window()); }
  void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  void PushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = WindowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  void Frame() {
    Renderer::PumpEvents();
    engine.Tick(1.0 / 60);
  }

  Engine engine;
  GameObject* canvas = nullptr;
};

TEST_F(WindowTest, WindowIsScaledAndPicturesUploadOnFirstDrawAndGoWithThem) {
  ASSERT_TRUE(Renderer::hasWindow());
  int w = 0, h = 0;
  SDL_GetWindowSize(Renderer::window(), &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 150);

  ImageData px;
  px.width = px.height = 2;
  px.rgba.assign(16, 255);
  GameObject* go = GameObject::Create("Pic", &canvas->transform());
  auto* img = go->AddComponent<Image>();
  img->sprite = Sprite::FromImage(px, "white");
  std::weak_ptr<Texture> tex = img->sprite->texture;
  size_t before = DrawContext::windowTextureCount();
  EXPECT_EQ(tex.lock()->gpuHandle, nullptr);
  Frame();
  EXPECT_NE(tex.lock()->gpuHandle, nullptr);
  EXPECT_EQ(DrawContext::windowTextureCount(), before + 1);
  Frame();
  EXPECT_EQ(DrawContext::windowTextureCount(), before + 1);  // uploaded once
  img->sprite.reset();
  EXPECT_TRUE(tex.expired());
  EXPECT_EQ(DrawContext::windowTextureCount(), before);  // released with the picture
}

TEST_F(WindowTest, MouseIsMappedThroughTheLetterboxToYUpScreenPixels) {
  // Wider than the screen's shape: 100 px bars left and right, scale 1.
  SDL_SetWindowSize(Renderer::window(), 400, 300);
  Frame();
  PushButton(SDL_MOUSEBUTTONDOWN, 200, 60);  // window pixels, y down
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_NEAR(Input::mousePosition().x, 100, 2);
  EXPECT_NEAR(Input::mousePosition().y, 240, 2);
  PushButton(SDL_MOUSEBUTTONUP, 150, 300);
  Frame();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_NEAR(Input::mousePosition().x, 50, 2);
  EXPECT_NEAR(Input::mousePosition().y, 0, 2);

  // Touches come as fingers numbered from 0, mapped the same way.
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.touchId = 3;
  f.tfinger.fingerId = 77;
  f.tfinger.x = 0.375f;  // window 150 px: a quarter across the screen
  f.tfinger.y = 0.2f;
  f.tfinger.windowID = WindowId();
  SDL_PushEvent(&f);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 50, 2);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 240, 2);
}

TEST_F(WindowTest, MinimiseAndRestoreChangeForegroundButFocusDoesNot) {
  GameObject* go = GameObject::Create("Probe");
  auto* probe = go->AddComponent<PauseProbe>();
  std::vector<AppState> states;
  auto listener = Application::appStateChanged().AddListener([&](AppState s) { states.push_back(s); });

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Frame();
  EXPECT_TRUE(states.empty());
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frame();
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_EQ(states, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);  // un-maximising is no return
  Frame();
  EXPECT_EQ(states.size(), 2u);
  Application::appStateChanged().RemoveListener(listener);
}

// Esc and Android's back key reach the back press from the window; a held key's repeats do not.
TEST_F(WindowTest, BackKeysReachTheBackPressButNotTheirRepeats) {
  int presses = 0;
  canvas->AddComponent<ScreenBackAction>()->onBack.AddListener([&presses] { ++presses; });
  for (SDL_Keycode sym : {SDLK_ESCAPE, SDLK_AC_BACK})
    for (bool repeat : {false, true}) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = WindowId();
      e.key.state = SDL_PRESSED;
      e.key.repeat = repeat;
      e.key.keysym.sym = sym;
      SDL_PushEvent(&e);
      Frame();
    }
  EXPECT_EQ(presses, 2);
}

TEST_F(WindowTest, ClosingTheWindowAsksToQuit) {
  EXPECT_TRUE(Renderer::PumpEvents());
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(Renderer::PumpEvents());
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
