/*
 * Checks how Resources turns relative names into sprites, clips and text, using real files in a
 * temporary folder. The fixture writes pictures, a sprite list, a sound and a text file, points
 * the shared root at that folder and clears the shared cache, so each test starts from files it
 * knows. The tests then follow a request through lookup, caching and decoding, reading failures
 * from both the returned value and the log. The root is process-wide state, so it is put back
 * after each test.
 */
#include "platform/resources/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;

// Fills all four channels with 200. The width is widened to size_t before multiplying, so the
// product is not computed in int; 40 by 20 gives 3200 bytes.
ImageData Picture(int w, int h) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.assign(size_t(w) * h * 4, 200);
  return img;
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    previousRoot = Resources::root();
    root = fs::temp_directory_path() / ("twinpix_res_" + std::to_string(::getpid()));
    fs::create_directories(root / "ui");
    fs::create_directories(root / "Anime/Original");
    fs::create_directories(root / "sounds");
    Write("ui/panel.png", EncodePng(Picture(40, 20)));
    // Made at twice the listed size: the border scales with it.
    Write("ui/button.png", EncodePng(Picture(60, 40)));
    Write("ui/sprites.json", std::string(R"({"panel":{"w":40,"h":20,"border":[4,3,2,1]},
                                             "button":{"w":30,"h":20,"border":[5,5,5,5]}})"));
    // Level pictures end in .jpg whatever their bytes hold.
    Write("Anime/Original/0.jpg", EncodePng(Picture(16, 12)));
    Write("Anime/Original/1.jpg", EncodeJpeg(Picture(16, 12)));
    Write("broken.png", std::string("not a picture"));
    Write("notes.txt", std::string("hello\n"));
    // A WAV header built by hand, low byte first: one channel, rate 0x1f40 = 8000, 0x3e80 = 16000
    // bytes per second. The size after RIFF stays zero, and the clip still has to load.
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    std::vector<uint8_t> samples(8000, 0);  // 0.5 s at 8000 Hz, 16 bit
    // The data size, 0x1f40 = 8000, must match the number of sample bytes appended next.
    wav.insert(wav.end(), {0x40, 0x1f, 0, 0});
    wav.insert(wav.end(), samples.begin(), samples.end());
    Write("sounds/click.wav", wav);
    Resources::SetRoot(root.string());
    // The cache is shared by the whole process, and every test uses the same names and the same
    // folder name, so a sprite cached by an earlier test must not answer for the new files.
    Resources::ClearCache();
  }
  void TearDown() override {
    // The old root goes back before the folder is deleted, so Resources is not left pointing at a
    // folder that is gone.
    Resources::SetRoot(previousRoot);
    fs::remove_all(root);
  }
  // Takes any container with contiguous bytes, here strings and byte vectors. The parent folder
  // must exist already, because ofstream does not create it.
  template <class Bytes>
  void Write(const std::string& rel, const Bytes& bytes) {
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  fs::path root;
  std::string previousRoot;
};

TEST_F(ResourcesTest, SpritesLoadByContentAreCachedAndCarryTheirBorders) {
  SpritePtr panel = Resources::LoadSprite("ui/panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->name, "panel");
  EXPECT_EQ(panel->rect, Rect(0, 0, 40, 20));
  EXPECT_EQ(panel->texture->width(), 40);
  EXPECT_EQ(std::vector<float>(panel->border, panel->border + 4), (std::vector<float>{4, 3, 2, 1}));
  // Compares pointers, not contents: the second request must hand back the cached object.
  EXPECT_EQ(Resources::LoadSprite("ui/panel"), panel);

  SpritePtr button = Resources::LoadSprite("ui/button");
  ASSERT_TRUE(button);
  // The picture is 60 wide and listed as 30, so the scale is 2 and each border of 5 becomes 10.
  EXPECT_EQ(std::vector<float>(button->border, button->border + 4), (std::vector<float>{10, 10, 10, 10}));

  SpritePtr png = Resources::LoadSprite("Anime/Original/0");
  SpritePtr jpg = Resources::LoadSprite("Anime/Original/1");
  ASSERT_TRUE(png && jpg);
  EXPECT_EQ(png->name, "0");
  EXPECT_FALSE(png->hasBorder());
  EXPECT_EQ(jpg->texture->height(), 12);

  Resources::ClearCache();
  // The test still holds the old pointer, so a different one shows that the sprite was built anew.
  EXPECT_NE(Resources::LoadSprite("ui/panel"), panel);
}

TEST_F(ResourcesTest, MissingUnsafeAndBrokenPathsLogAndReturnNothing) {
  LogCapture log;
  // Two of these would reach an existing picture if the file system resolved them:
  // "ui/../ui/panel" and "ui//panel". They are refused for their form, not for where they lead.
  for (const char* path : {"ui/nothing", "../outside", "ui/../ui/panel", "/etc/passwd", "", "ui//panel"}) {
    // Clearing on each pass ties the logged error to the current path.
    log.Clear();
    EXPECT_EQ(Resources::LoadSprite(path), nullptr) << path;
    EXPECT_TRUE(log.Has(LogLevel::Error, std::string("Resource not found: ") + path)) << path;
  }
  log.Clear();
  EXPECT_EQ(Resources::LoadSprite("broken"), nullptr);
  // A decoding error names the file with its extension, while a miss names the path as it was
  // asked for.
  EXPECT_TRUE(log.Contains("Resource could not be decoded: broken.png"));
  // A picture added after a miss is found on the next ask.
  Write("ui/late.png", EncodePng(Picture(2, 2)));
  EXPECT_TRUE(Resources::LoadSprite("ui/late"));
}

TEST_F(ResourcesTest, PicturesDecodeOnFirstUseAndABrokenBodyDrawsNothing) {
  ImageData pic = Picture(40, 20);
  // One byte that differs from the uniform 200 makes the later comparison notice pixels that come
  // back in another order.
  pic.rgba[0] = 7;
  Write("ui/marked.png", EncodePng(pic));
  SpritePtr png = Resources::LoadSprite("ui/marked");
  SpritePtr jpg = Resources::LoadSprite("Anime/Original/1");
  ASSERT_TRUE(png && jpg);
  // This must come before any call to image(), which triggers the decoding. The size in bytes is
  // already known at this stage.
  for (const SpritePtr& s : {png, jpg}) EXPECT_FALSE(s->texture->decoded()) << s->name;
  EXPECT_EQ(png->texture->ByteSize(), 40u * 20 * 4);
  EXPECT_EQ(png->texture->image().rgba, pic.rgba);
  EXPECT_TRUE(png->texture->decoded());
  // JPEG is lossy, so only the dimensions and the buffer size are compared, not the pixel values.
  EXPECT_EQ(jpg->texture->image().width, 16);
  EXPECT_EQ(jpg->texture->image().rgba.size(), 16u * 12 * 4);

  // A whole header over a cut body: found, laid out at its size, decoded to nothing when drawn.
  std::vector<uint8_t> bytes = EncodePng(Picture(30, 10));
  // A PNG keeps its dimensions at the front, so half the bytes still give 30 by 10 while the pixel
  // data is incomplete.
  bytes.resize(bytes.size() / 2);
  Write("ui/cut.png", bytes);
  LogCapture log;
  SpritePtr cut = Resources::LoadSprite("ui/cut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->rect, Rect(0, 0, 30, 10));
  EXPECT_TRUE(cut->texture->image().rgba.empty());
  EXPECT_TRUE(log.Contains("Resource could not be decoded: ui/cut.png"));
}

TEST_F(ResourcesTest, ClipsAndTexts) {
  AudioClipPtr click = Resources::LoadClip("sounds/click");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->name, "click");
  // 8000 bytes at 16000 bytes per second make 0.5 s.
  EXPECT_NEAR(click->length, 0.5f, 1e-3);
  EXPECT_EQ(Resources::LoadClip("sounds/click"), click);

  LogCapture log;
  EXPECT_EQ(Resources::LoadClip("sounds/none"), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Resource not found: sounds/none"));

  // ReadText takes the name with its extension, unlike LoadSprite and LoadClip. A refused path
  // yields an empty string, so only the log tells it from an empty file.
  EXPECT_EQ(Resources::ReadText("notes.txt"), "hello\n");
  EXPECT_EQ(Resources::ReadText("../notes.txt"), "");
  EXPECT_TRUE(log.Has(LogLevel::Error, "Resource not found: ../notes.txt"));
}

}  // namespace
