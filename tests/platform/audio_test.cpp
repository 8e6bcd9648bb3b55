#include "platform/audio/audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

// 16-bit mono PCM; an odd-sized chunk before the samples checks chunk walking and padding.
std::vector<uint8_t> Wav(float seconds, int rate = 8000, bool extraChunk = false, uint32_t claimedData = 0) {
  uint32_t samples = uint32_t(seconds * rate);
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, uint32_t(rate));
  Put32(b, uint32_t(rate * 2));
  Put16(b, 2);
  Put16(b, 16);
  if (extraChunk) {
    PutTag(b, "LIST");
    Put32(b, 3);
    b.insert(b.end(), {1, 2, 3, 0});
  }
  PutTag(b, "data");
  Put32(b, claimedData ? claimedData : samples * 2);
  for (uint32_t i = 0; i < samples; ++i) Put16(b, uint16_t((i % 40) * 400));
  uint32_t riff = uint32_t(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riff >> (8 * i));
  return b;
}

std::vector<uint8_t> OggPage(uint64_t granule, uint8_t type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> b;
  PutTag(b, "OggS");
  b.push_back(0);
  b.push_back(type);
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(granule >> (8 * i)));
  Put32(b, 1);  // serial
  Put32(b, 0);  // sequence
  Put32(b, 0);  // checksum (not read)
  b.push_back(1);
  b.push_back(uint8_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::vector<uint8_t> Ogg(uint32_t rate, uint64_t samples) {
  std::vector<uint8_t> id{1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1};
  Put32(id, rate);
  id.resize(30, 0);
  std::vector<uint8_t> b = OggPage(0, 2, id);
  std::vector<uint8_t> mid = OggPage(samples / 2, 0, {7});
  std::vector<uint8_t> last = OggPage(samples, 4, {7});
  b.insert(b.end(), mid.begin(), mid.end());
  b.insert(b.end(), last.begin(), last.end());
  return b;
}

TEST(AudioClipLength, ComesFromTheFileHeaders) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    float seconds;
  };
  std::vector<Case> cases = {
      {"wav", Wav(0.5f), 0.5f},
      {"wav with a chunk before the samples", Wav(0.25f, 22050, true), 0.25f},
      {"wav claiming more samples than it holds", Wav(0.2f, 8000, false, 1000000), 0.2f},
      {"ogg vorbis", Ogg(44100, 66150), 1.5f},
      {"not audio", std::vector<uint8_t>(64, 'x'), 0.f},
      {"too short", {'R', 'I', 'F', 'F'}, 0.f},
  };
  for (auto& c : cases) EXPECT_NEAR(Audio::ClipLength(c.bytes.data(), c.bytes.size()), c.seconds, 1e-3) << c.what;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    Audio::Init(false);
    Audio::ClearPlayed();
    clip = std::make_shared<AudioClip>();
    clip->name = "click";
    clip->length = 0.5f;
  }
  void TearDown() override { Audio::ClearPlayed(); }

  AudioSource* NewSource() {
    GameObject* go = GameObject::Create("Source");
    auto* s = go->AddComponent<AudioSource>();
    s->clip = clip;
    return s;
  }
  std::filesystem::path TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    auto dir = std::filesystem::temp_directory_path() / ("twinpix_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    dirs.push_back(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return dir / name;
  }
  ~AudioTest() override {
    for (auto& d : dirs) std::filesystem::remove_all(d);
  }

  Engine engine;
  AudioClipPtr clip;
  std::vector<std::filesystem::path> dirs;
};

TEST_F(AudioTest, SilentPlayIsRecordedAndLastsTheClipsLengthInRealTime) {
  EXPECT_TRUE(Audio::silent());
  AudioSource* s = NewSource();
  s->volume = 0.8f;
  s->Play();
  ASSERT_EQ(Audio::played().size(), 1u);
  EXPECT_EQ(Audio::played()[0].clip, "click");
  EXPECT_FLOAT_EQ(Audio::played()[0].volume, 0.8f);
  EXPECT_FALSE(Audio::played()[0].loop);
  EXPECT_TRUE(s->isPlaying());
  engine.Run(24);  // 0.4 s
  EXPECT_TRUE(s->isPlaying());
  engine.Run(12);  // 0.6 s
  EXPECT_FALSE(s->isPlaying());

  // Sound runs on real time: a stopped game clock does not hold it.
  Time::SetTimeScale(0);
  s->Play();
  engine.Run(40);
  EXPECT_FALSE(s->isPlaying());
  Time::SetTimeScale(1);

  s->loop = true;
  s->Play();
  EXPECT_TRUE(Audio::played().back().loop);
  engine.Run(120);
  EXPECT_TRUE(s->isPlaying());
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Audio::played().size(), 3u);
}

TEST_F(AudioTest, OneShotsOverlapAndStopEndsThemAll) {
  AudioSource* s = NewSource();
  s->volume = 0.8f;
  s->PlayOneShot(clip, 0.5f);
  engine.Run(18);  // 0.3 s
  s->PlayOneShot(clip, 0.5f);
  ASSERT_EQ(Audio::played().size(), 2u);
  EXPECT_FLOAT_EQ(Audio::played()[1].volume, 0.4f);
  engine.Run(18);  // 0.6 s: the first is over, the second is not
  EXPECT_TRUE(s->isPlaying());
  engine.Run(18);  // 0.9 s
  EXPECT_FALSE(s->isPlaying());

  s->PlayOneShot(clip);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  s->PlayOneShot(nullptr);
  EXPECT_EQ(Audio::played().size(), 3u);
}

TEST_F(AudioTest, MutePlayOnAwakeAndDisabledSources) {
  AudioSource* muted = NewSource();
  muted->mute = true;
  muted->Play();
  EXPECT_FLOAT_EQ(Audio::played().back().volume, 0.f);
  EXPECT_TRUE(muted->isPlaying());  // muted sources still play

  Audio::ClearPlayed();
  AudioSource* music = nullptr;
  {
    BuildScope scope;
    GameObject* go = GameObject::Create("Music");
    music = go->AddComponent<AudioSource>();
    music->clip = clip;
    music->loop = true;
    music->playOnAwake = true;
  }
  ASSERT_EQ(Audio::played().size(), 1u);
  EXPECT_TRUE(Audio::played()[0].loop);
  EXPECT_TRUE(music->isPlaying());
  music->gameObject()->SetActive(false);
  EXPECT_FALSE(music->isPlaying());
  {
    LogCapture log;
    music->Play();
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Can not play a disabled audio source"));
    EXPECT_EQ(Audio::played().size(), 1u);
  }
  music->gameObject()->SetActive(true);  // plays again on enable
  EXPECT_EQ(Audio::played().size(), 2u);
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioTest, LoadClipNamesItByFileAndRejectsMissingOrBadFiles) {
  auto path = TempFile("click.wav", Wav(0.25f));
  AudioClipPtr c = Audio::LoadClip(path.string());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "click");
  EXPECT_NEAR(c->length, 0.25f, 1e-3);

  LogCapture log;
  EXPECT_EQ(Audio::LoadClip((path.parent_path() / "none.wav").string()), nullptr);
  EXPECT_TRUE(log.Contains("Audio clip not found"));
  EXPECT_EQ(Audio::LoadClip(TempFile("bad.wav", std::vector<uint8_t>(100, 'z')).string()), nullptr);
  EXPECT_TRUE(log.Contains("Audio clip could not be decoded"));
}

// Long files are read only at their head (and an Ogg's last page): the lengths still hold.
TEST_F(AudioTest, LongFilesTakeTheirLengthFromHeadAndTail) {
  std::vector<uint8_t> ogg = Ogg(44100, 44100 * 90);
  std::vector<uint8_t> page = OggPage(44100, 0, std::vector<uint8_t>(255, 7));
  const long last = 29;  // the last page: header, one lacing value, one byte
  std::vector<uint8_t> longOgg(ogg.begin(), ogg.end() - last);  // all but the last page
  for (int i = 0; i < 800; ++i) longOgg.insert(longOgg.end(), page.begin(), page.end());
  longOgg.insert(longOgg.end(), ogg.end() - last, ogg.end());
  // Metadata longer than the head read first, between the format and the samples.
  std::vector<uint8_t> tagged = Wav(6.f, 22050);
  std::vector<uint8_t> list{'L', 'I', 'S', 'T'};
  Put32(list, 100000);
  list.resize(list.size() + 100000, 'm');
  tagged.insert(tagged.begin() + 36, list.begin(), list.end());
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    float seconds;
  } cases[] = {
      {"long.wav", Wav(6.f, 22050, true), 6.f},
      {"tagged.wav", tagged, 6.f},
      {"claims.wav", Wav(5.f, 22050, false, 100000000), 5.f},
      {"long.ogg", longOgg, 90.f},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.bytes.size(), 200000u) << c.file;
    for (bool stream : {false, true}) {
      AudioClipPtr clip = Audio::LoadClip(TempFile(c.file, c.bytes).string(), stream);
      ASSERT_TRUE(clip) << c.file;
      EXPECT_NEAR(clip->length, c.seconds, 1e-3) << c.file;
      EXPECT_EQ(clip->streamed, stream) << c.file;
    }
  }
}

// The real mixer, on SDL's dummy output (no sound card needed).
class MixerTest : public AudioTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioTest::SetUp();
    if (!Audio::Init(true)) GTEST_SKIP() << "no mixer output";
  }
  void TearDown() override {
    Audio::Shutdown();
    AudioTest::TearDown();
  }
  // Volumes of the channels playing this clip.
  static std::vector<int> Channels(const AudioClipPtr& c) {
    std::vector<int> v;
    for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
      if (Mix_Playing(ch) && Mix_GetChunk(ch) == c->chunk) v.push_back(Mix_Volume(ch, -1));
    return v;
  }
};

TEST_F(MixerTest, VolumeMuteStopAndDestroyReachThePlayingChannels) {
  AudioClipPtr c = Audio::LoadClip(TempFile("loop.wav", Wav(1.0f, 22050)).string());
  ASSERT_TRUE(c && c->chunk);
  EXPECT_NEAR(c->length, 1.0f, 1e-3);
  AudioSource* s = NewSource();
  s->clip = c;
  s->loop = true;
  s->volume = 0.5f;
  s->Play();
  EXPECT_EQ(Channels(c), std::vector<int>{64});
  s->volume = 0.25f;  // a plain field change is applied within the frame
  engine.Run(1);
  EXPECT_EQ(Channels(c), std::vector<int>{32});
  s->SetVolume(1.f);
  EXPECT_EQ(Channels(c), std::vector<int>{128});
  s->mute = true;
  engine.Run(1);
  EXPECT_EQ(Channels(c), std::vector<int>{0});
  s->mute = false;
  s->PlayOneShot(c, 0.5f);
  engine.Run(1);
  EXPECT_EQ(Channels(c).size(), 2u);
  s->Stop();
  EXPECT_TRUE(Channels(c).empty());
  EXPECT_FALSE(s->isPlaying());

  s->Play();
  Destroy(s->gameObject());
  engine.Run(1);
  EXPECT_TRUE(Channels(c).empty());
  Audio::Shutdown();
  EXPECT_EQ(c->chunk, nullptr);  // freed with the device; the clip stays usable silently
}

TEST_F(MixerTest, StreamedMusicPlaysFromItsFileWithItsVolumeAndStops) {
  AudioClipPtr c = Audio::LoadClip(TempFile("music.wav", Wav(3.0f, 22050)).string(), true);
  ASSERT_TRUE(c && c->chunk && c->streamed);
  EXPECT_NEAR(c->length, 3.0f, 1e-3);
  AudioSource* s = NewSource();
  s->clip = c;
  s->loop = true;
  s->volume = 0.5f;
  s->Play();
  EXPECT_TRUE(Mix_PlayingMusic());
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  EXPECT_TRUE(s->isPlaying());
  s->volume = 0.f;  // the music keeps playing silently when switched off
  engine.Run(1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  EXPECT_TRUE(s->isPlaying());

  // Another streamed clip takes the stream over: the first source no longer plays.
  AudioClipPtr other = Audio::LoadClip(TempFile("other.wav", Wav(1.0f, 22050)).string(), true);
  AudioSource* s2 = NewSource();
  s2->clip = other;
  s2->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s2->isPlaying());
  s->Stop();  // not its stream any more: leaves it alone
  EXPECT_TRUE(Mix_PlayingMusic());
  s2->Stop();
  EXPECT_FALSE(Mix_PlayingMusic());
  EXPECT_FALSE(s2->isPlaying());

  s->Play();
  Destroy(s->gameObject());
  engine.Run(1);
  EXPECT_FALSE(Mix_PlayingMusic());
  Audio::Shutdown();
  EXPECT_EQ(c->chunk, nullptr);
}

}  // namespace
