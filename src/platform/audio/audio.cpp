#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_set>

#include "platform/core/coroutine.h"
#include "platform/core/log.h"

// Everything here runs on the main thread: the mixer's own thread only sees Mix_* calls.
namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
// The channel of a voice playing a streamed clip: the mixer's one music stream.
constexpr int kMusicChannel = -2;

struct AudioState {
  bool open = false;
  std::vector<Audio::Played> played;
  std::unordered_set<AudioClip*> clips;  // clips holding mixer chunks
  std::vector<uint64_t> channelSerial;   // who played last on each mixer channel
  uint64_t musicSerial = 0;              // who played last on the music stream
  uint64_t nextSerial = 1;
  // SDL's sound subsystem stays up after it found no device: shutting it down joins its device
  // watcher, which sleeps a tenth of a second at a time, and the start (or the quit) would wait
  // for that. The process ends with it.
  bool idleSubsystem = false;
};

AudioState& S() {
  // Never deleted, so ~AudioClip can still reach the set of clips at program exit.
  static auto* s = new AudioState();  // clips may die during static destruction
  return *s;
}

double Now() { return coro_detail::RealTime(); }

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// `total` is the whole file's size when only its head is in `d`.
float WavLength(const unsigned char* d, size_t n, uint64_t total) {
  uint32_t byteRate = 0;
  // The chunks start after the 12 bytes of "RIFF", size and "WAVE".
  size_t pos = 12;
  while (pos + 8 <= n) {
    uint32_t size = Le32(d + pos + 4);
    const unsigned char* body = d + pos + 8;
    // The byte rate lies 8 bytes into the format chunk; the check keeps the read inside `n` when
    // the head is cut off.
    if (!std::memcmp(d + pos, "fmt ", 4) && pos + 8 + 16 <= n) {
      byteRate = Le32(body + 8);
    } else if (!std::memcmp(d + pos, "data", 4)) {
      // Without a format chunk before the samples there is no rate to divide by; 0 means unknown.
      if (!byteRate) return 0;
      // A streamed file may carry a placeholder size: clamp to what is there.
      uint64_t have = total > pos + 8 ? total - (pos + 8) : 0;
      // With 176400 bytes present after the header at 176400 bytes per second, a placeholder size
      // of 0xFFFFFFFF is cut to 176400 and gives 1 second.
      return float(double(std::min<uint64_t>(size, have)) / byteRate);
    }
    // Chunks are padded to an even size: one of 5 bytes advances by 8 + 5 + 1 = 14.
    pos += 8 + size_t(size) + (size & 1);
  }
  return 0;
}

float OggLength(const unsigned char* d, size_t n) {
  // Sample rate from the first packet, sample count from the last page's granule position.
  double rate = 0;
  // Also keeps `n - 14` below from wrapping round.
  if (n < 28 + 19) return 0;
  int segments = d[26];
  // A page header is 27 bytes plus one byte per segment, the count being at offset 26; the first
  // packet follows.
  size_t body = 27 + size_t(segments);
  if (body + 16 > n) return 0;
  const unsigned char* p = d + body;
  // Vorbis states its own sample rate, while granule positions in Opus always count at 48 kHz.
  if (p[0] == 1 && !std::memcmp(p + 1, "vorbis", 6)) rate = Le32(p + 12);
  else if (!std::memcmp(p, "OpusHead", 8)) rate = 48000;
  if (rate <= 0) return 0;
  // Searched from the end, so the last page with a usable position wins; 14 bytes are needed to
  // read the position behind "OggS".
  for (size_t i = n - 14; i-- > 0;) {
    if (!std::memcmp(d + i, "OggS", 4)) {
      uint64_t g = 0;
      // The position is little-endian, so it is folded in from its top byte down. At 48000 Hz,
      // 96000 gives 2 seconds.
      for (int k = 7; k >= 0; --k) g = (g << 8) | d[i + 6 + k];
      // All ones means that no packet ends on this page, so an earlier page has to supply the
      // position.
      if (g == ~uint64_t(0)) continue;
      return float(double(g) / rate);
    }
  }
  return 0;
}

// `streamed` decides which type `chunk` is cast to, so it must not change while the clip holds
// one. The pointer is cleared and the clip leaves the set, which makes a second call harmless.
void FreeChunk(AudioClip* c) {
  if (c->chunk) {
    if (S().open) {
      if (c->streamed) Mix_FreeMusic(static_cast<Mix_Music*>(c->chunk));  // halts it when playing
      else Mix_FreeChunk(static_cast<Mix_Chunk*>(c->chunk));             // also halts its channels
    }
    c->chunk = nullptr;
  }
  S().clips.erase(c);
}

// Loads a streamed clip on demand: one created while there was no device, or one whose data
// Shutdown freed. A failed load is tried again at the next play.
bool EnsureMusic(AudioClip& c) {
  if (c.chunk) return true;
  if (!S().open || c.path.empty()) return false;
  Mix_Music* music = Mix_LoadMUS(c.path.c_str());
  if (!music) {
    Log::Warning("Audio clip could not be decoded: " + c.path + ": " + Mix_GetError());
    return false;
  }
  c.chunk = music;
  S().clips.insert(&c);
  if (c.length <= 0) {
    double d = Mix_MusicDuration(music);
    // The duration is negative when the decoder cannot tell; the length then stays as it was.
    if (d > 0) c.length = float(d);
  }
  return true;
}

// The counterpart for clips decoded whole into memory; streamed ones are passed on, so callers
// need not tell them apart.
bool EnsureChunk(AudioClip& c) {
  if (c.streamed) return EnsureMusic(c);
  if (c.chunk) return true;
  if (!S().open || c.path.empty()) return false;
  Mix_Chunk* chunk = Mix_LoadWAV(c.path.c_str());
  if (!chunk) {
    Log::Warning("Audio clip could not be decoded: " + c.path + ": " + Mix_GetError());
    return false;
  }
  c.chunk = chunk;
  S().clips.insert(&c);
  if (c.length <= 0) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Uses the device's format, since the mixer converts samples on loading: at 44100 Hz, stereo,
    // 16 bits, a second is 176400 bytes, so 352800 bytes last 2 seconds.
    if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0)
      c.length = float(double(chunk->alen) / (double(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8)));
  }
  return true;
}

// Rounds to the nearest mixer step and clamps: with a maximum of 128, 0.5 gives 64, and 1.5 stays
// at 128.
int Mixer(float volume) { return std::clamp(int(volume * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME); }

// Starts a clip on a free channel, growing the channel pool when all are busy.
int StartChannel(AudioClip& c, bool loop, uint64_t serial) {
  // A result of -1 means that nothing sounds; the voice then lives by its `endsAt` alone.
  if (!EnsureChunk(c)) return -1;
  if (c.streamed) {
    // 1 plays it once (0 did too in older mixers).
    if (Mix_PlayMusic(static_cast<Mix_Music*>(c.chunk), loop ? -1 : 1) != 0) return -1;
    // Starting music replaces whatever the stream was playing; the new serial makes the earlier
    // voice read as over.
    S().musicSerial = serial;
    return kMusicChannel;
  }
  auto* chunk = static_cast<Mix_Chunk*>(c.chunk);
  int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (ch < 0) {
    // An argument of -1 only asks for the count. When 32 channels are all busy the pool grows to
    // 64, and the second try finds a free one.
    int n = Mix_AllocateChannels(-1);
    Mix_AllocateChannels(std::max(16, n * 2));
    ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  }
  if (ch < 0) return -1;
  auto& serials = S().channelSerial;
  // Keeps the serial list as long as the highest channel used, with 0 for channels not yet taken.
  if (size_t(ch) >= serials.size()) serials.resize(size_t(ch) + 1, 0);
  serials[size_t(ch)] = serial;
  return ch;
}

std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Sets the volume of a voice's channel (or of the music stream).
void SetChannelVolume(int channel, int volume) {
  // A voice without a channel, at -1, matches neither case and is left alone, here and in
  // HaltChannel.
  if (channel >= 0) Mix_Volume(channel, volume);
  else if (channel == kMusicChannel) Mix_VolumeMusic(volume);
}

void HaltChannel(int channel) {
  if (channel >= 0) Mix_HaltChannel(channel);
  else if (channel == kMusicChannel) Mix_HaltMusic();
}

// The clip's length from its headers: the head of the file, and for Ogg its last page. Nothing
// else is read, so a long music file costs two small reads. False when the file cannot be read.
bool FileClipLength(const std::string& path, float& length) {
  constexpr size_t kPart = 64 * 1024;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff end = in.tellg();
  if (end < 0) return false;
  const uint64_t total = uint64_t(end);
  auto readAt = [&in](uint64_t at, size_t n, std::vector<unsigned char>& out) {
    // Appends to `out`, which lets the head and tail of a file end up back to back in one buffer.
    size_t old = out.size();
    out.resize(old + n);
    in.seekg(std::streamoff(at));
    return n == 0 || bool(in.read(reinterpret_cast<char*>(out.data() + old), std::streamsize(n)));
  };
  std::vector<unsigned char> bytes;
  // Up to 128 KiB the head and tail would cover the file anyway, so it is read in one go.
  if (total <= 2 * kPart) {
    if (!readAt(0, size_t(total), bytes)) return false;
    length = Audio::ClipLength(bytes.data(), bytes.size());
    return true;
  }
  if (!readAt(0, kPart, bytes)) return false;
  // A WAV needs only its head, but also the true file size, because the samples lie beyond what
  // was read.
  if (!std::memcmp(bytes.data(), "RIFF", 4) && !std::memcmp(bytes.data() + 8, "WAVE", 4)) {
    length = WavLength(bytes.data(), bytes.size(), total);
  } else {
    // The head carries the first page, the tail the last granule position.
    if (!readAt(total - kPart, kPart, bytes)) return false;
    length = Audio::ClipLength(bytes.data(), bytes.size());
  }
  // True means the file could be read, not that a length was found: `length` may still be 0, and
  // LoadClip then asks the decoder.
  if (length > 0) return true;
  // Headers past the head (a long metadata chunk before the samples): the whole file, then.
  bytes.clear();
  if (!readAt(0, size_t(total), bytes)) return false;
  length = Audio::ClipLength(bytes.data(), bytes.size());
  return true;
}

}  // namespace

// ---------------------------------------------------------------- AudioClip

AudioClip::~AudioClip() { FreeChunk(this); }

// ---------------------------------------------------------------- Audio

bool Audio::Init(bool enabled) {
  Shutdown();
  if (!enabled) return false;
  if (!S().idleSubsystem && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("No audio device, sound is silent: ") + SDL_GetError());
    return false;
  }
  S().idleSubsystem = false;
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Warning(std::string("No audio device, sound is silent: ") + Mix_GetError());
    Mix_Quit();
    S().idleSubsystem = true;
    return false;
  }
  Mix_AllocateChannels(32);
  S().open = true;
  S().channelSerial.assign(32, 0);
  return true;
}

void Audio::Shutdown() {
  auto& s = S();
  if (!s.open) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  // Works on a copy, because FreeChunk erases from the set. It must run while `open` is still true
  // and the mixer is up, or the chunks would be forgotten without being freed.
  for (AudioClip* c : std::vector<AudioClip*>(s.clips.begin(), s.clips.end())) FreeChunk(c);
  s.clips.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.open = false;
  // Channels are gone: every voice still pointing at one now reads as stale.
  s.channelSerial.clear();
  s.musicSerial = 0;
}

bool Audio::silent() { return !S().open; }
const std::vector<Audio::Played>& Audio::played() { return S().played; }
void Audio::ClearPlayed() { S().played.clear(); }

// Notes the request, not the sound: Play and PlayOneShot call it before they know whether a
// channel can be had. A null clip is recorded under an empty name.
void Audio::Record(const AudioClipPtr& c, float volume, bool loop) {
  S().played.push_back(Played{c ? c->name : std::string(), volume, loop});
}

float Audio::ClipLength(const unsigned char* data, size_t size) {
  // The 12 bytes cover the signature checks below; anything shorter or of another format has
  // length 0.
  if (!data || size < 12) return 0;
  if (!std::memcmp(data, "RIFF", 4) && !std::memcmp(data + 8, "WAVE", 4)) return WavLength(data, size, size);
  if (!std::memcmp(data, "OggS", 4)) return OggLength(data, size);
  return 0;
}

// Returns null when the file cannot be read or decoded. Without a device nothing is decoded and
// the headers alone decide; EnsureChunk loads the samples at the first play after the device
// opens.
AudioClipPtr Audio::LoadClip(const std::string& path, bool stream) {
  auto clip = std::make_shared<AudioClip>();
  if (!FileClipLength(path, clip->length)) {
    Log::Error("Audio clip not found: " + path);
    return nullptr;
  }
  clip->name = Stem(path);
  clip->path = path;
  clip->streamed = stream;
  if (S().open) {
    if (stream) {
      Mix_Music* music = Mix_LoadMUS(path.c_str());
      if (!music) {
        Log::Error("Audio clip could not be decoded: " + path + ": " + Mix_GetError());
        return nullptr;
      }
      clip->chunk = music;
      // Registered as soon as it holds mixer data, so Shutdown can free it even while others still
      // own the clip.
      S().clips.insert(clip.get());
      if (clip->length <= 0) {
        double d = Mix_MusicDuration(music);
        if (d > 0) clip->length = float(d);
      }
      return clip;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
      Log::Error("Audio clip could not be decoded: " + path + ": " + Mix_GetError());
      return nullptr;
    }
    clip->chunk = chunk;
    S().clips.insert(clip.get());
    if (clip->length <= 0) {
      int freq = 0, channels = 0;
      Uint16 format = 0;
      if (Mix_QuerySpec(&freq, &format, &channels) && freq > 0)
        clip->length = float(double(chunk->alen) / (double(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8)));
    }
  } else if (clip->length <= 0) {
    // With no decoder to ask, a length of 0 is the only sign that the file is not playable audio.
    Log::Error("Audio clip could not be decoded: " + path);
    return nullptr;
  }
  return clip;
}

// ---------------------------------------------------------------- AudioSource

bool AudioSource::VoiceAlive(const Voice& v) const {
  if (v.serial == 0) return false;
  // The serial check comes first: the stream may well be playing, but for a later voice.
  if (v.channel == kMusicChannel) return S().musicSerial == v.serial && Mix_PlayingMusic() != 0;
  if (v.channel >= 0) {
    auto& serials = S().channelSerial;
    // After Shutdown the list is empty, so old voices stop here and the closed mixer is not
    // called. A channel reused by another voice fails on the serial.
    if (size_t(v.channel) >= serials.size() || serials[size_t(v.channel)] != v.serial) return false;
    return Mix_Playing(v.channel) != 0;
  }
  // A voice without a channel, started with no device or refused by the mixer, lasts as long as
  // its clip would.
  return Now() < v.endsAt;
}

// Muting sets the volume to 0 and leaves the voices running, so unmuting resumes them at their
// current position. The value is noted even without a device, so that Update does not call this
// every frame.
void AudioSource::ApplyVolume() {
  float base = mute ? 0.f : volume;
  appliedVolume_ = base;
  if (!S().open) return;
  if (VoiceAlive(main_)) SetChannelVolume(main_.channel, Mixer(base));
  for (auto& v : oneShots_)
    if (VoiceAlive(v)) SetChannelVolume(v.channel, Mixer(base * v.scale));
}

void AudioSource::Play() {
  if (!clip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source");
    return;
  }
  // Play restarts the source's own clip; one-shots keep going.
  if (VoiceAlive(main_)) HaltChannel(main_.channel);
  float base = mute ? 0.f : volume;
  Audio::Record(clip, base, loop);
  main_ = Voice{};
  main_.serial = S().nextSerial++;
  // A loop never runs out by the clock; it ends when stopped or replaced.
  main_.endsAt = loop ? kForever : Now() + clip->length;
  if (S().open) {
    if (clip->streamed) Mix_VolumeMusic(Mixer(base));  // before it starts: no burst at full volume
    main_.channel = StartChannel(*clip, loop, main_.serial);
    // A reused channel keeps its last volume, so it has to be set for every start.
    SetChannelVolume(main_.channel, Mixer(base));
  }
  appliedVolume_ = base;
  channel_ = main_.channel;
  endsAt_ = main_.endsAt;
  playing_ = true;
}

void AudioSource::PlayOneShot(const AudioClipPtr& c, float volumeScale) {
  if (!c) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source");
    return;
  }
  float base = mute ? 0.f : volume;
  Audio::Record(c, base * volumeScale, false);
  // Finished one-shots are dropped here as well as in Update, which bounds the list for a source
  // that fires often.
  std::erase_if(oneShots_, [this](const Voice& v) { return !VoiceAlive(v); });
  Voice v;
  v.serial = S().nextSerial++;
  v.endsAt = Now() + c->length;
  // Kept with the voice so that later changes of the source's volume multiply it: a scale of 0.5
  // at volume 0.8 sounds at 0.4.
  v.scale = volumeScale;
  if (S().open) {
    if (c->streamed) Mix_VolumeMusic(Mixer(base * volumeScale));
    v.channel = StartChannel(*c, false, v.serial);
    SetChannelVolume(v.channel, Mixer(base * volumeScale));
  }
  oneShots_.push_back(v);
}

// Ends the main voice and the one-shots, halting just the channels they still own. Calling it
// again does nothing more, so disabling, destroying and the destructor can each do so in turn.
void AudioSource::StopAll() {
  if (S().open) {
    if (VoiceAlive(main_)) HaltChannel(main_.channel);
    for (auto& v : oneShots_)
      if (VoiceAlive(v)) HaltChannel(v.channel);
  }
  main_ = Voice{};
  oneShots_.clear();
  channel_ = -1;
  playing_ = false;
}

void AudioSource::Stop() { StopAll(); }

// One-shots count too, so this may stay true after the source's own clip has ended.
bool AudioSource::isPlaying() const {
  if (playing_ && VoiceAlive(main_)) return true;
  for (auto& v : oneShots_)
    if (VoiceAlive(v)) return true;
  return false;
}

void AudioSource::SetVolume(float v) {
  volume = v;
  ApplyVolume();
}

void AudioSource::Awake() {}

void AudioSource::OnEnable() {
  // Runs at each enabling, not just the first, so a source switched off and on again starts its
  // clip anew.
  if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
  // Notices a voice that ended by itself or lost its channel, and clears the state that Play set.
  if (playing_ && !VoiceAlive(main_)) {
    playing_ = false;
    channel_ = -1;
  }
  std::erase_if(oneShots_, [this](const Voice& v) { return !VoiceAlive(v); });
  // `volume` and `mute` can be written directly without SetVolume; comparing with the last applied
  // value finds such changes and spares the mixer calls otherwise.
  if ((mute ? 0.f : volume) != appliedVolume_) ApplyVolume();
}

void AudioSource::LateUpdate() {
  // Checked a second time so that a volume written since Update does not wait for the next one.
  if ((mute ? 0.f : volume) != appliedVolume_) ApplyVolume();
}

void AudioSource::OnDisable() { StopAll(); }
void AudioSource::OnDestroy() { StopAll(); }
AudioSource::~AudioSource() { StopAll(); }
