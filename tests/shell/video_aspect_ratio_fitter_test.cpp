// The still picture over the intro video and the video's rectangle: the aspect math as a table,
// then the fitter over the player and the clip the build makes.
#include "shell/video_aspect_ratio_fitter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/screen.h"
#include "platform/ui/video_image.h"

namespace {

using Mode = VideoAspectMode;

// Frames of 1/50 s game time, paced so the player's decoding worker gets real time too.
bool PlayUntil(Engine& engine, const std::function<bool()>& pred, double realSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.Tick(1.0 / 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(FitAspect, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vector2 parent;
    float aspect;
    Mode mode;
    Vector2 want;
  } cases[] = {
      // Same proportions: the parent exactly, either way.
      {{1080, 1920}, 9.f / 16, Mode::FitInParent, {1080, 1920}},
      {{1080, 1920}, 9.f / 16, Mode::EnvelopeParent, {1080, 1920}},
      // A portrait clip in a square: bars left and right, or cut top and bottom.
      {{1000, 1000}, 0.5f, Mode::FitInParent, {500, 1000}},
      {{1000, 1000}, 0.5f, Mode::EnvelopeParent, {1000, 2000}},
      // A landscape clip on a portrait screen: bars above and below, or cut at the sides.
      {{1080, 1920}, 16.f / 9, Mode::FitInParent, {1080, 607.5f}},
      {{1080, 1920}, 16.f / 9, Mode::EnvelopeParent, {3413.333f, 1920}},
      // A portrait clip on a wider portrait (a tablet).
      {{1536, 2048}, 9.f / 16, Mode::FitInParent, {1152, 2048}},
      {{1536, 2048}, 9.f / 16, Mode::EnvelopeParent, {1536, 2730.667f}},
      // Nothing to fit: the parent as it is.
      {{800, 600}, 0, Mode::FitInParent, {800, 600}},
      {{800, 600}, -1, Mode::EnvelopeParent, {800, 600}},
      {{800, 600}, nan, Mode::FitInParent, {800, 600}},
      {{0, 600}, 1, Mode::FitInParent, {0, 600}},
  };
  for (const Case& c : cases) {
    Vector2 got = FitAspect(c.parent, c.aspect, c.mode);
    EXPECT_NEAR(got.x, c.want.x, 0.01f) << c.parent.x << "x" << c.parent.y << " aspect " << c.aspect;
    EXPECT_NEAR(got.y, c.want.y, 0.01f) << c.parent.x << "x" << c.parent.y << " aspect " << c.aspect;
  }
}

class FitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(1000, 1000);
    engine_ = std::make_unique<Engine>();
    Ui::Install();
    canvas_ = Ui::CreateCanvas("Canvas", 0.5f);
  }
  void TearDown() override {
    Ui::Uninstall();
    engine_.reset();
    Screen::SetSize(1080, 1920);
  }

  // The splash's arrangement: a video element with the player and the fitter, and the still
  // picture over it.
  VideoAspectRatioFitter* Build(const std::string& url, Mode mode) {
    BuildScope scope;
    GameObject* video = GameObject::Create("Video", canvas_);
    video->transform().Stretch();
    player_ = video->AddComponent<VideoPlayer>();
    player_->url = url;
    video->AddComponent<VideoImage>()->player = player_;
    GameObject* still = GameObject::Create("firstFrame", canvas_);
    still->transform().Stretch();
    firstFrame_ = still->AddComponent<Image>();
    auto* fitter = video->AddComponent<VideoAspectRatioFitter>();
    fitter->videoPlayer = player_;
    fitter->firstFrame = firstFrame_;
    fitter->aspectMode = mode;
    return fitter;
  }

  std::unique_ptr<Engine> engine_;
  GameObject* canvas_ = nullptr;
  VideoPlayer* player_ = nullptr;
  Image* firstFrame_ = nullptr;
};

TEST_F(FitterTest, HidesTheStillWhenPlaybackStartsAndFitsTheVideo) {
  for (Mode mode : {Mode::FitInParent, Mode::EnvelopeParent}) {
    VideoAspectRatioFitter* fitter = Build(std::string(TWINPIX_ASSET_DIR) + "/video/intro.mp4", mode);
    bool stillShownAtStart = false;
    player_->started.AddListener([&] { stillShownAtStart = firstFrame_->gameObject()->activeSelf(); });
    engine_->Run(1);
    EXPECT_TRUE(player_->isPlaying());  // started by the fitter, nobody else
    EXPECT_TRUE(firstFrame_->gameObject()->activeSelf());
    ASSERT_TRUE(PlayUntil(*engine_, [&] { return player_->isPrepared(); }, 20));
    EXPECT_FALSE(firstFrame_->gameObject()->activeSelf());
    EXPECT_TRUE(stillShownAtStart);  // the still stayed until the very frame the video shows
    Rect r = fitter->transform().rect();
    // On a square screen the canvas is 1440 units square; the clip is 9:16.
    ASSERT_NEAR(canvas_->transform().rect().width, 1440, 0.1f);
    ASSERT_NEAR(canvas_->transform().rect().height, 1440, 0.1f);
    Vector2 want = mode == Mode::FitInParent ? Vector2{810, 1440} : Vector2{1440, 2560};
    EXPECT_NEAR(r.width, want.x, 0.1f);
    EXPECT_NEAR(r.height, want.y, 0.1f);
    Destroy(fitter->gameObject());
    Destroy(firstFrame_->gameObject());
    engine_->Run(1);
  }
}

TEST_F(FitterTest, KeepsTheStillWhenTheVideoCannotPlay) {
  Build("/nonexistent/intro.mp4", Mode::FitInParent);
  std::string error;
  player_->errorReceived.AddListener([&](const std::string& e) { error = e; });
  ASSERT_TRUE(PlayUntil(*engine_, [&] { return !error.empty(); }, 10));
  engine_->Run(2);
  EXPECT_TRUE(firstFrame_->gameObject()->activeSelf());
}

}  // namespace
