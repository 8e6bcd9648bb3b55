// Runs twinpix-art into a scratch folder and checks what the game relies on: every sprite named
// in sprites.json at its stated size, the avatars, backgrounds and themes, playable WAV clips, a
// seamless music loop, and the same bytes as the build's own run of the tool.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}
uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct PngSize {
  int w = -1, h = -1;
};

// Width and height from the IHDR chunk; -1 when the file is not a PNG.
PngSize PngSizeOf(const fs::path& p) {
  std::string b = ReadFile(p);
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
    return {};
  return {int(Be32(b, 16)), int(Be32(b, 20))};
}

struct Wav {
  int channels = 0, rate = 0, bits = 0, format = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Walks the RIFF chunks; leaves `samples` empty when the file is malformed.
Wav ReadWav(const fs::path& p) {
  Wav w;
  std::string b = ReadFile(p);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
  if (Le32(b, 4) != b.size() - 8) return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id = b.substr(at, 4);
    size_t len = Le32(b, at + 4), body = at + 8;
    if (body + len > b.size()) return Wav{};
    if (id == "fmt " && len >= 16) {
      w.format = Le16(b, body);
      w.channels = Le16(b, body + 2);
      w.rate = int(Le32(b, body + 4));
      w.bits = Le16(b, body + 14);
    } else if (id == "data") {
      w.samples.resize(len / 2);
      for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(Le16(b, body + 2 * i));
    }
    at = body + len + (len & 1);
  }
  return w;
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(count));
}

bool RunArt(const fs::path& out) {
  std::string tool = std::string(TWINPIX_BINARY_DIR) + "/tools/artgen/twinpix-art";
  std::string dir = out.string();
  char* argv[] = {tool.data(), const_cast<char*>("--out"), dir.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ArtAssets : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    base_ = fs::temp_directory_path() / ("twinpix_art_" + std::to_string(getpid()));
    fs::remove_all(base_);
    ok_ = RunArt(base_);
  }
  static void TearDownTestSuite() { fs::remove_all(base_); }
  void SetUp() override { ASSERT_TRUE(ok_) << "twinpix-art failed or is not built"; }
  static fs::path Out() { return base_; }

  static inline fs::path base_;
  static inline bool ok_ = false;
};

TEST_F(ArtAssets, SpritesJsonListsEverySpriteAtItsSize) {
  auto sprites = nlohmann::json::parse(ReadFile(Out() / "ui/sprites.json"));
  // Names the screens load; the list may grow but never lose one.
  const char* required[] = {
      "panel", "panel_header", "button", "button_pill", "circle", "ring", "round_badge", "heart",
      "heart_empty", "hint", "coin", "diamond", "star", "star_empty", "gear", "home", "next",
      "replay", "close", "lock", "check", "play", "back", "profile", "ad_video", "clock", "plus",
      "infinity", "sound_on", "sound_off", "music_on", "music_off", "vib_on", "vib_off",
      "toggle_on", "toggle_off", "cross_marker", "hint_ring", "marker", "slot_circle",
      "slot_square", "slot_diamond", "slot_heart", "slot_found", "spot_ellipse", "spot_rect",
      "timer_box", "tile_solved", "tile_unlocked", "tile_locked", "tile_badge_solved",
      "tile_badge_locked", "tab_anime_selected", "tab_anime_unselected", "tab_lifestyle_selected",
      "tab_lifestyle_unselected", "card_anime", "card_lifestyle", "title_logo", "ad_background"};
  for (const char* name : required) EXPECT_TRUE(sprites.contains(name)) << name;

  std::set<std::string> listed;
  for (const auto& [name, s] : sprites.items()) {
    listed.insert(name + ".png");
    PngSize size = PngSizeOf(Out() / "ui" / (name + ".png"));
    int w = s.at("w"), h = s.at("h");
    EXPECT_EQ(size.w, w) << name;
    EXPECT_EQ(size.h, h) << name;
    auto border = s.at("border").get<std::vector<int>>();  // left, bottom, right, top
    ASSERT_EQ(border.size(), 4u) << name;
    EXPECT_GE(*std::min_element(border.begin(), border.end()), 0) << name;
    EXPECT_LE(border[0] + border[2], w) << name;
    EXPECT_LE(border[1] + border[3], h) << name;
  }
  for (const char* sliced : {"panel", "panel_header", "button", "button_pill", "spot_rect"})
    EXPECT_GT(sprites[sliced]["border"][0].get<int>(), 0) << sliced;
  for (const auto& e : fs::directory_iterator(Out() / "ui")) {
    if (e.path().extension() == ".png") {
      EXPECT_TRUE(listed.count(e.path().filename().string())) << e.path().filename();
    }
  }
}

TEST_F(ArtAssets, AvatarsBackgroundsAndThemes) {
  std::set<std::string> distinct;
  for (int i = 0; i < 16; ++i) {
    fs::path p = Out() / "avatars" / ("avatar_" + std::to_string(i) + ".png");
    PngSize s = PngSizeOf(p);
    EXPECT_EQ(s.w, 256) << p;
    EXPECT_EQ(s.h, 256) << p;
    distinct.insert(ReadFile(p));
  }
  EXPECT_EQ(distinct.size(), 16u);

  auto themes = nlohmann::json::parse(ReadFile(Out() / "themes/themes.json")).at("themes");
  ASSERT_EQ(themes.size(), 5u);
  std::set<std::string> names;
  for (const auto& t : themes) {
    names.insert(t.at("name").get<std::string>());
    for (const char* key : {"button", "accent"}) {
      auto c = t.at(key).get<std::vector<double>>();
      ASSERT_EQ(c.size(), 4u);
      for (double v : c) EXPECT_TRUE(v >= 0 && v <= 1) << key << " " << v;
    }
    PngSize s = PngSizeOf(Out() / "themes" / (t.at("background").get<std::string>() + ".png"));
    EXPECT_EQ(s.w, 1080) << t;
    EXPECT_EQ(s.h, 1920) << t;
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(themes[0]["background"], "bg_0");
}

TEST_F(ArtAssets, SoundClipsArePlayableAndAudible) {
  for (const char* name : {"click", "lifelost", "found", "hint", "win", "lose", "ad", "music"}) {
    SCOPED_TRACE(name);
    Wav w = ReadWav(Out() / "sounds" / (std::string(name) + ".wav"));
    ASSERT_FALSE(w.samples.empty());
    EXPECT_EQ(w.format, 1);  // PCM
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bits, 16);
    double seconds = double(w.Frames()) / w.rate;
    if (std::string(name) == "music") {
      EXPECT_GE(seconds, 20);
      EXPECT_LE(seconds, 30);
    } else {
      EXPECT_GT(seconds, 0.05);
      EXPECT_LT(seconds, 3);
    }
    int peak = 0;
    for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000);    // clearly audible
    EXPECT_LT(peak, 32767);   // and never clipped
    EXPECT_GT(Rms(w.samples, 0, w.samples.size()), 300);
  }
}

TEST_F(ArtAssets, MusicLoopJoinsWithoutAClick) {
  Wav w = ReadWav(Out() / "sounds/music.wav");
  ASSERT_EQ(w.channels, 2);
  const size_t n = w.Frames();
  ASSERT_GT(n, 44100u);
  for (int ch = 0; ch < 2; ++ch) {
    auto at = [&](size_t frame) { return int(w.samples[frame * 2 + ch]); };
    // The step from the last frame back to the first must look like any other step...
    std::vector<int> steps;
    for (size_t i = 1; i < n; ++i) steps.push_back(std::abs(at(i) - at(i - 1)));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
    int p999 = steps[steps.size() * 999 / 1000];
    EXPECT_LE(std::abs(at(0) - at(n - 1)), p999) << "channel " << ch;
    // ...and the level must carry on: no fade-out at the end or fade-in at the start. Half a
    // second averages over the beat.
    const size_t window = 22050;
    std::vector<int16_t> channel;
    for (size_t i = 0; i < n; ++i) channel.push_back(int16_t(at(i)));
    double all = Rms(channel, 0, n), rh = Rms(channel, 0, window), rt = Rms(channel, n - window, window);
    for (double r : {rh, rt}) EXPECT_GT(std::min(r, all), 0.6 * std::max(r, all)) << "channel " << ch;
    EXPECT_GT(rh, 500);
  }
}

// The build ran the tool into the asset folder (the test depends on it); a second run here must
// write the same bytes.
TEST_F(ArtAssets, EveryRunWritesTheSameBytes) {
  const fs::path built = TWINPIX_ASSET_DIR;
  size_t compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(Out())) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), Out());
    ASSERT_TRUE(fs::exists(built / rel)) << rel;
    EXPECT_TRUE(ReadFile(built / rel) == ReadFile(e.path())) << rel << " differs between runs";
    ++compared;
  }
  EXPECT_GT(compared, 80u);
}

}  // namespace
