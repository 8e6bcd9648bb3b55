// The window path on SDL's dummy video driver with the software renderer: no display needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/render/draw_context.h"
#include "platform/render/font_cache.h"
#include "platform/render/renderer.h"
#include "platform/ui/back_press.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace {

// Keeps the calls in order, so a test can check both how many there were and which came first.
class PauseProbe : public Behaviour {
 public:
  std::vector<bool> pauses;
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    // Set before Init, because SDL reads these variables when its video and renderer start.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    Renderer::Options o;
    o.headless = false;
    o.width = 200;
    o.height = 300;
    // The screen stays 200x300 while the window opens at half that size.
    o.windowScalePercent = 50;
    // gtest still runs TearDown after a skip here, while canvas stays null and the UI was not
    // installed.
    if (!Renderer::Init(o)) GTEST_SKIP() << "no dummy video driver";
    Ui::Install();
    canvas = Ui::CreateCanvas("Canvas");
    canvas->GetComponent<CanvasScaler>()->referenceResolution = Vector2(200, 300);
  }
  void TearDown() override {
    Ui::Uninstall();
    Renderer::Shutdown();
    // The variables belong to the whole process, so they are taken away for tests that follow.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    Screen::SetSize(1080, 1920);
  }
  Uint32 WindowId() { return SDL_GetWindowID(Renderer::window()); }
  // Only queues the event; it takes effect at the next PumpEvents, which Frame calls.
  void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  // Takes window pixels with y down, unlike Input, which reports screen pixels with y up.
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
    // Events are pumped before the tick, so whatever a test has pushed is seen within the same
    // frame.
    Renderer::PumpEvents();
    engine.Tick(1.0 / 60);
  }

  // What the window shows, read back from its renderer.
  static std::vector<uint8_t> Shown() {
    // A null rectangle reads the whole output, and the row length is w * 4 bytes with no padding.
    // It is static so that a lambda without captures can call it.
    SDL_Renderer* r = SDL_GetRenderer(Renderer::window());
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    std::vector<uint8_t> px(size_t(w) * h * 4);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4);
    return px;
  }
  static ImageData Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    ImageData px;
    px.width = px.height = 4;
    for (int i = 0; i < 16; ++i) px.rgba.insert(px.rgba.end(), {r, g, b, a});
    return px;
  }
  GameObject* Picture(Transform* parent, const std::string& name, Vector2 offset, ImageData px) {
    GameObject* go = GameObject::Create(name, parent);
    // Anchored at the parent's middle, so the offset counts from there.
    go->transform().Place(Vector2(0.5f, 0.5f), Vector2(60, 60), offset);
    go->AddComponent<Image>()->sprite = Sprite::FromImage(std::move(px), name);
    return go;
  }

  Engine engine;
  GameObject* canvas = nullptr;
};

TEST_F(WindowTest, AFrameLikeTheLastIsNotPresentedButEveryChangeIs) {
  GameObject* content = GameObject::Create("Content", &canvas->transform());
  content->transform().Stretch();
  auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
  cam->backgroundColor = Color(0.1f, 0.1f, 0.1f, 1);
  Image* pic = Picture(&content->transform(), "Pic", {-40, 60}, Solid(200, 40, 40))->GetComponent<Image>();
  GameObject* other = Picture(&content->transform(), "Other", {40, 60}, Solid(40, 200, 40));
  Image* fill = Picture(&content->transform(), "Fill", {0, -60}, Solid(40, 40, 200))->GetComponent<Image>();
  fill->type = Image::Type::Filled;
  fill->fillMethod = Image::FillMethod::Horizontal;
  GameObject* label = GameObject::Create("Timer", &content->transform());
  label->transform().Place(Vector2(0.5f, 0.5f), Vector2(180, 40), Vector2(0, -120));
  auto* timer = label->AddComponent<Text>();
  timer->text = "0:30";
  timer->fontSize = 30;

  Frame();
  // The first frame has to be presented, so counting starts after it.
  uint64_t n = Renderer::presentedFrames();
  Frame();
  Frame();
  EXPECT_EQ(Renderer::presentedFrames(), n) << "an idle screen presents nothing new";

  // Each kind of change that moves pixels: animations, video frames, scrolling, fills and timers.
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes pile up and are not undone, and their order matters: "shown again" only changes
  // anything because "hidden" ran just before it.
  std::vector<Change> changes{
      {"moved", [&] { pic->transform().SetAnchoredPosition(Vector2(-30, 50)); }},
      {"scaled", [&] { pic->transform().SetLocalScale(Vector3(1.2f, 1.2f, 1)); }},
      {"parent scrolled", [&] { content->transform().SetAnchoredPosition(Vector2(0, 10)); }},
      {"recoloured", [&] { pic->color = Color(1, 1, 1, 0.5f); }},
      {"a video's next frame", [&] { pic->sprite = Sprite::FromImage(Solid(250, 250, 0), "frame"); }},
      {"filled further", [&] { fill->fillAmount = 0.4f; }},
      {"hidden", [&] { other->SetActive(false); }},
      {"shown again", [&] { other->SetActive(true); }},
      {"disabled image", [&] { fill->SetEnabled(false); }},
      {"camera colour", [&] { cam->backgroundColor = Color(0.3f, 0.1f, 0.1f, 1); }},
  };
  // Without a font a new text would draw no different pixels, so the case is left out.
  if (!FontCache::PrimaryFile(false).empty())
    changes.push_back({"a timer's text", [&] { timer->text = "0:29"; }});
  for (const Change& c : changes) {
    std::vector<uint8_t> before = Shown();
    c.apply();
    Frame();
    // Each change must present exactly one frame, and the pixels must differ as well, so neither a
    // needless frame nor a stale one would pass. The second Frame call then shows that the
    // renderer has settled again.
    EXPECT_EQ(Renderer::presentedFrames(), ++n) << c.what;
    EXPECT_NE(Shown(), before) << c.what;
    Frame();
    EXPECT_EQ(Renderer::presentedFrames(), n) << c.what << ": then nothing more changed";
  }

  // The window lost what it showed: the next frame is drawn again, and it is the frame kept.
  std::vector<uint8_t> kept = Shown();
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  Frame();
  EXPECT_EQ(Renderer::presentedFrames(), ++n);
  // The frame count rose although the picture is the same, which shows that the repeat came from
  // the window event and not from a change in the scene.
  EXPECT_EQ(Shown(), kept);
}

TEST_F(WindowTest, OpaquePicturesStillBlendWhenTheirColourIsTranslucent) {
  auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
  cam->backgroundColor = Color(1, 0, 0, 1);
  GameObject* go = GameObject::Create("Pic", &canvas->transform());
  go->transform().Stretch();
  auto* img = go->AddComponent<Image>();
  // The picture's own pixels are fully opaque; only the image's colour turns translucent later,
  // after the sprite has already been drawn once.
  img->sprite = Sprite::FromImage(Solid(0, 0, 255), "blue");
  auto centre = [] {
    std::vector<uint8_t> px = Shown();
    SDL_Renderer* r = SDL_GetRenderer(Renderer::window());
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    const uint8_t* p = &px[(size_t(h / 2) * w + w / 2) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  Frame();
  EXPECT_EQ(centre(), (std::vector<int>{0, 0, 255}));
  img->color = Color(1, 1, 1, 0.5f);
  Frame();
  std::vector<int> mixed = centre();
  // Half of 255 is 127.5, so the camera's red and the picture's blue both come out near 128. Drawn
  // without blending they would be 0 and 255.
  EXPECT_NEAR(mixed[0], 128, 3);
  EXPECT_NEAR(mixed[2], 128, 3);
}

TEST_F(WindowTest, WindowIsScaledAndPicturesUploadOnFirstDrawAndGoWithThem) {
  ASSERT_TRUE(Renderer::hasWindow());
  int w = 0, h = 0;
  SDL_GetWindowSize(Renderer::window(), &w, &h);
  // 50 percent of the 200x300 screen.
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 150);

  ImageData px;
  px.width = px.height = 2;
  px.rgba.assign(16, 255);
  GameObject* go = GameObject::Create("Pic", &canvas->transform());
  auto* img = go->AddComponent<Image>();
  img->sprite = Sprite::FromImage(px, "white");
  // A weak pointer, because a shared one held by the test would keep the texture alive and spoil
  // the check for its release.
  std::weak_ptr<Texture> tex = img->sprite->texture;
  size_t before = DrawContext::windowTextureCount();
  EXPECT_EQ(tex.lock()->gpuHandle, nullptr);
  Frame();
  EXPECT_NE(tex.lock()->gpuHandle, nullptr);
  EXPECT_EQ(DrawContext::windowTextureCount(), before + 1);
  Frame();
  EXPECT_EQ(DrawContext::windowTextureCount(), before + 1);  // uploaded once
  img->sprite.reset();
  // The sprite held the last strong reference, so the renderer must not keep one for pictures it
  // has drawn.
  EXPECT_TRUE(tex.expired());
  EXPECT_EQ(DrawContext::windowTextureCount(), before);  // released with the picture
}

TEST_F(WindowTest, MouseIsMappedThroughTheLetterboxToYUpScreenPixels) {
  // Wider than the screen's shape: 100 px bars left and right, scale 1.
  SDL_SetWindowSize(Renderer::window(), 400, 300);
  // A frame runs after the resize and before any click, so the mapping works with the new window
  // size.
  Frame();
  // Less the 100 px bar, x is 200 - 100 = 100, and y turned over is 300 - 60 = 240. The release
  // below maps to 50 and 0 in the same way.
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
  // The SDL id is deliberately not 0, so the check below shows that fingers are renumbered.
  f.tfinger.fingerId = 77;
  f.tfinger.x = 0.375f;  // window 150 px: a quarter across the screen
  // SDL gives finger positions as fractions of the window: 0.375 * 400 = 150 and 0.2 * 300 = 60,
  // which map to 50 and 240.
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
  // Losing and regaining the focus must not be told as a pause, since the window may still be in
  // view.
  EXPECT_TRUE(states.empty());
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frame();
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_EQ(states, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
  // No minimise came before this one, so it must not be told as a second return to the foreground.
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);  // un-maximising is no return
  Frame();
  EXPECT_EQ(states.size(), 2u);
  // The event is shared by the whole application and the listener refers to a local vector, so it
  // must be removed before the test returns.
  Application::appStateChanged().RemoveListener(listener);
}

// Esc and Android's back key reach the back press from the window; a held key's repeats do not.
TEST_F(WindowTest, BackKeysReachTheBackPressButNotTheirRepeats) {
  int presses = 0;
  canvas->AddComponent<ScreenBackAction>()->onBack.AddListener([&presses] { ++presses; });
  // Two keys, each sent once fresh and once as a repeat, make four events of which two count.
  for (SDL_Keycode sym : {SDLK_ESCAPE, SDLK_AC_BACK})
    for (bool repeat : {false, true}) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.windowID = WindowId();
      e.key.state = SDL_PRESSED;
      e.key.repeat = repeat;
      e.key.keysym.sym = sym;
      SDL_PushEvent(&e);
      // A frame after each event, so that no two key presses share one.
      Frame();
    }
  EXPECT_EQ(presses, 2);
}

TEST_F(WindowTest, ClosingTheWindowAsksToQuit) {
  EXPECT_TRUE(Renderer::PumpEvents());
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  // Closing is told in two ways, by the return value of PumpEvents and by the engine's quit flag.
  EXPECT_FALSE(Renderer::PumpEvents());
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
