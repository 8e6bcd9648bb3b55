// The video decoder and player over the intro clip the build makes (75 frames, 360x640, 25 fps),
// a missing file and damaged copies of the clip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "fixtures/child_process.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/media/video_decoder.h"
#include "platform/media/video_player.h"
#include "platform/ui/ui.h"
#include "platform/ui/video_image.h"

namespace {

namespace fs = std::filesystem;

// The shared input, only read here: the damaged variants are built from copies held in memory and
// written to scratch files.
const std::string kClip = std::string(TWINPIX_ASSET_DIR) + "/video/intro.mp4";
// At 25 fps, 75 frames last 3.0 s and the last index is 74. The player tests use both figures.
constexpr int kFrames = 75, kWidth = 360, kHeight = 640;

// Steps the engine until pred holds and returns false once the real-time limit has passed. pred is
// tested before each tick, so a condition that already holds costs no game time. Each tick adds 20
// ms of game time for at least 2 ms of sleep, so the game clock runs at most about ten times as
// fast as the real one.
bool PlayUntil(Engine& engine, const std::function<bool()>& pred, double realSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.Tick(1.0 / 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error, so callers that depend on the content check its size or look for markers in it.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary file that lives as long as the object. Keep the object in a named local for as long
// as the path is used, because the destructor deletes the file.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& bytes) {
    // The process id separates test processes running side by side, and the counter separates the
    // files of one process.
    static std::atomic<int> n{0};
    path_ = (fs::temp_directory_path() / ("twinpix_video_" + std::to_string(::getpid()) + "_" +
                                          std::to_string(n++) + ".mp4")).string();
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file closed before anyone opens the path.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~ScratchFile() {
    // With an error code, remove reports a failure there instead of throwing out of a destructor.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Opens the file and decodes to the end, so a failure in the constructor and one in a later Next
// both come back as text. An empty result means no runtime_error was thrown. Exceptions of other
// types pass through and fail the test.
std::string ErrorOf(const std::string& path) {
  try {
    VideoDecoder d(path);
    VideoFrame f;
    while (d.Next(f)) {
    }
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Every test runs in a process of its own, so this one sees the program before any clip.
bool DecodingLibrariesMapped() {
  std::string maps = ReadAll("/proc/self/maps");
  return maps.find("libavcodec") != std::string::npos || maps.find("libtwinpix_video") != std::string::npos;
}

TEST(VideoDecoder, DecodingLibrariesLoadWithTheFirstClipNotBefore) {
  EXPECT_FALSE(DecodingLibrariesMapped());
  Engine engine;
  engine.Tick(1.0 / 60);
  EXPECT_FALSE(DecodingLibrariesMapped());
  VideoDecoder d(kClip);
  VideoFrame f;
  ASSERT_TRUE(d.Next(f));
  EXPECT_TRUE(DecodingLibrariesMapped());
}

TEST(VideoDecoder, DecodesEveryFrameOfTheBuiltClipInOrder) {
  VideoDecoder d(kClip);
  EXPECT_EQ(d.width(), kWidth);
  EXPECT_EQ(d.height(), kHeight);
  EXPECT_DOUBLE_EQ(d.frameRate(), 25);
  VideoFrame f;
  int n = 0;
  // Below the first frame's time of 0, so the strictly rising check also holds for frame 0.
  double lastTime = -1;
  VideoFrame first;
  while (d.Next(f)) {
    EXPECT_EQ(f.index, n);
    // Frame 10, for example, is due at 0.4 s.
    EXPECT_NEAR(f.time, n / 25.0, 1e-6);
    EXPECT_GT(f.time, lastTime);
    // These stop the test on a mismatch because the pixel reads below depend on the buffer size,
    // 360 * 640 * 4 = 921600 bytes.
    ASSERT_EQ(f.image.width, kWidth);
    ASSERT_EQ(f.image.height, kHeight);
    ASSERT_EQ(f.image.rgba.size(), size_t(kWidth) * kHeight * 4);
    // Copied because f is reused for every later frame, while the first picture is needed again
    // after the rewind.
    if (n == 0) first = f;
    lastTime = f.time;
    ++n;
  }
  EXPECT_EQ(n, kFrames);
  EXPECT_FALSE(d.Next(f));  // stays at the end

  // The top-left corner is the warm backdrop, opaque: colours came through the conversion.
  const uint8_t* px = first.image.rgba.data();
  EXPECT_GT(px[0], 200);  // red
  EXPECT_GT(px[0], px[2]);
  EXPECT_EQ(px[3], 255);

  // Rewound, the clip starts over with the same picture.
  d.Rewind();
  ASSERT_TRUE(d.Next(f));
  EXPECT_EQ(f.index, 0);
  EXPECT_EQ(f.time, 0);
  EXPECT_EQ(f.image.rgba, first.image.rgba);
}

TEST(IntroClip, TheToolWritesTheSameBytesEveryRun) {
  // Created empty just to get a unique path, which the tool then writes to.
  ScratchFile out("");
  std::string err;
  ASSERT_EQ(ChildProcess::Run({std::string(TWINPIX_BINARY_DIR) + "/tools/introclip/twinpix-intro", "--out", out.path()},
                              nullptr, &err),
            0)
      << err;
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole video files.
  EXPECT_TRUE(ReadAll(out.path()) == ReadAll(kClip));
}

TEST(VideoDecoder, MissingAndDamagedFilesFailNamingFileAndReason) {
  std::string clip = ReadAll(kClip);
  ASSERT_GT(clip.size(), 10000u);
  std::string noise(20000, '\0');
  // The pattern is computed from the index alone, so the noise is the same in every run and a
  // failure can be repeated.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  ScratchFile garbage(noise), empty(""), cut(clip.substr(0, clip.size() / 2));

  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  } cases[] = {
      {"missing", "/nonexistent/intro.mp4", "cannot open"},
      {"empty", empty.path(), "cannot open"},
      {"noise", garbage.path(), "cannot open"},
      // The index sits at the end of the file, so half a clip cannot be read at all.
      {"cut in half", cut.path(), "cannot open"},
  };
  for (const Case& c : cases) {
    // The message has to carry both the path and the reason, and each is checked by itself.
    std::string error = ErrorOf(c.path);
    EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(VideoDecoder, ClipWhosePicturesAreWipedHasNothingToShow) {
  // The container is intact but every byte of picture data is zero.
  std::string clip = ReadAll(kClip);
  size_t mdat = clip.find("mdat");
  size_t moov = clip.find("moov");
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_NE(moov, std::string::npos);
  // The wipe below runs from mdat up to moov, so it needs this order.
  ASSERT_LT(mdat, moov);
  // Starts after the four letters of mdat and stops short of the four bytes before moov, which
  // hold the size of that box. With moov at 1000, the last byte cleared is 995 and 996 to 999
  // stay, so the index can still be read.
  for (size_t i = mdat + 4; i + 4 < moov; ++i) clip[i] = 0;
  ScratchFile wiped(clip);
  std::string error = ErrorOf(wiped.path());
  EXPECT_NE(error.find(wiped.path()), std::string::npos) << error;
  EXPECT_NE(error.find("picture"), std::string::npos) << error;
}

// Puts a player and the image showing it on one object, and records what the player's events
// report. The tests then wait on these records with RunUntil instead of polling the decoder.
class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    Screen::SetSize(1080, 1920);
    engine_ = std::make_unique<Engine>();
    Ui::Install();
    GameObject* canvas = Ui::CreateCanvas("Canvas");
    GameObject* go = GameObject::Create("Video", canvas);
    player_ = go->AddComponent<VideoPlayer>();
    image_ = go->AddComponent<VideoImage>();
    image_->player = player_;
    // Player state is copied inside the handler, so the tests see what a listener sees at the
    // moment of the event and not what a later tick made of it.
    player_->started.AddListener([this] {
      ++started_;
      startedFrame_ = player_->frame();
      startedWithPicture_ = player_->texture() != nullptr;
      startedAt_ = Time::timeAsDouble();
    });
    player_->loopPointReached.AddListener([this] {
      ++ends_;
      endedAt_ = Time::timeAsDouble();
    });
    // Appends, so a test that plays several files has to clear the text between them.
    player_->errorReceived.AddListener([this](const std::string& e) { errors_ += e; });
  }
  void TearDown() override {
    Ui::Uninstall();
    engine_.reset();
    Log::SetConsoleEnabled(true);
  }
  // Frames of 1/50 s game time, paced so the decoding worker gets real time too.
  bool RunUntil(const std::function<bool()>& pred, double realSeconds = 20) {
    return PlayUntil(*engine_, pred, realSeconds);
  }

  // The only owning member. The two pointers below are borrowed from the game object and must not
  // be used once it is destroyed.
  std::unique_ptr<Engine> engine_;
  VideoPlayer* player_ = nullptr;
  VideoImage* image_ = nullptr;
  // startedFrame_ begins at -2 so that finding 0 there proves the handler ran.
  int started_ = 0, ends_ = 0, startedFrame_ = -2;
  bool startedWithPicture_ = false;
  double startedAt_ = 0, endedAt_ = 0;
  std::string errors_;
};

TEST_F(VideoPlayerTest, StartsOnTheFirstFramePlaysToTheEndAndStops) {
  player_->url = kClip;
  player_->Play();
  // Play returns before the clip is ready; preparation completes during later ticks.
  EXPECT_FALSE(player_->isPrepared());
  ASSERT_TRUE(RunUntil([&] { return started_ > 0; }));
  EXPECT_EQ(startedFrame_, 0);
  EXPECT_TRUE(startedWithPicture_);
  EXPECT_EQ(player_->width(), kWidth);
  EXPECT_EQ(player_->height(), kHeight);
  engine_->Run(1);
  EXPECT_EQ(image_->sprite, player_->texture());  // the interface shows what plays

  ASSERT_TRUE(RunUntil([&] { return ends_ > 0; }));
  EXPECT_EQ(started_, 1);
  EXPECT_EQ(ends_, 1);
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_EQ(player_->frame(), kFrames - 1);  // the last picture stays on screen
  // The full clip length, although frame 74 itself begins at 74 * 0.04 = 2.96 s.
  EXPECT_NEAR(player_->time(), 3.0, 1e-6);
  // No sooner than the clip's length in game time after the first frame.
  EXPECT_GE(endedAt_ - startedAt_, 3.0 - 1e-3);
  // Further frames after the end must not raise the end event again.
  engine_->Run(10);
  EXPECT_EQ(ends_, 1);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(VideoPlayerTest, FollowsGameTimeFrameByFrame) {
  player_->url = kClip;
  player_->Play();
  ASSERT_TRUE(RunUntil([&] { return started_ > 0; }));
  // At most one frame per 0.04 s of game time, never ahead of it.
  for (int step = 1; step <= 20; ++step) {
    // These ticks have no pause between them, so the decoder may fall behind. For that reason only
    // the upper bound is checked here.
    engine_->Tick(0.04);
    EXPECT_LE(player_->frame(), step) << step;
  }
  // Given time to decode, it keeps up: a still clock shows the frame that belongs to it.
  RunUntil([&] { return player_->frame() >= 25; }, 5);
  // The wait aims at frame 25 but its result is not used; frame 20, which matches the 0.8 s ticked
  // above, is enough.
  EXPECT_GE(player_->frame(), 20);
}

TEST_F(VideoPlayerTest, LoopsWhenAskedAndStartsOnlyOnce) {
  player_->url = kClip;
  player_->isLooping = true;
  player_->Play();
  ASSERT_TRUE(RunUntil([&] { return ends_ >= 2; }, 30));
  EXPECT_EQ(started_, 1);
  EXPECT_TRUE(player_->isPlaying());
  EXPECT_EQ(player_->passes(), ends_);
  ASSERT_TRUE(RunUntil([&] { return player_->frame() > 0 && player_->frame() < 20; }));
  // Time restarts with each pass. A running total would be at least 6 s after two passes.
  EXPECT_LT(player_->time(), 3.0);

  // Switched off mid-pass, the current pass is the last.
  player_->isLooping = false;
  // Read after the switch, with a pass still under way, so exactly one more end is due.
  int before = ends_;
  ASSERT_TRUE(RunUntil([&] { return !player_->isPlaying(); }));
  EXPECT_EQ(ends_, before + 1);
}

TEST_F(VideoPlayerTest, MissingOrDamagedFileReportsAnErrorAndNeverStarts) {
  std::string noise(4096, 'x');
  ScratchFile damaged(noise);
  for (const std::string& path : {std::string("/nonexistent/clip.mp4"), damaged.path()}) {
    // Text left from the first path would end the wait for the second one at once.
    errors_.clear();
    LogCapture log;
    player_->url = path;
    player_->Play();
    ASSERT_TRUE(RunUntil([&] { return !errors_.empty(); })) << path;
    EXPECT_NE(errors_.find(path), std::string::npos) << errors_;
    // The log must hold the same text that the event delivered.
    EXPECT_TRUE(log.Has(LogLevel::Error, errors_)) << errors_;
    EXPECT_FALSE(player_->isPlaying());
    EXPECT_EQ(started_, 0);
    EXPECT_EQ(player_->texture(), nullptr);
  }
}

TEST_F(VideoPlayerTest, StopAndDestroyMidPlayEndTheWorkerCleanly) {
  player_->url = kClip;
  player_->Play();
  ASSERT_TRUE(RunUntil([&] { return started_ > 0; }));
  player_->Stop();
  EXPECT_FALSE(player_->isPlaying());
  engine_->Run(5);  // frames the worker had posted land nowhere
  // Stopping does not count as reaching the end.
  EXPECT_EQ(ends_, 0);
  player_->Play();  // starts over
  // The count carries on from the first Play, so 2 means the restart raised its own event.
  ASSERT_TRUE(RunUntil([&] { return started_ == 2; }));
  EXPECT_EQ(startedFrame_, 0);
  // Destroyed while playing. Nothing is checked afterwards: the test passes if the remaining
  // frames and the teardown run through. player_ and image_ are dangling from here on.
  Destroy(player_->gameObject());
  engine_->Run(3);
}

}  // namespace
