#pragma once
// Clips and audio sources over SDL2_mixer; a silent backend when headless or without a device.
// Every clip started is recorded, so tests can read what was played.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

class AudioClip {
 public:
  std::string name;    // file name without extension, e.g. "click"
  std::string path;
  float length = 0;    // seconds
  bool streamed = false;  // played from the file as it goes (the music), not held decoded
  void* chunk = nullptr;  // backend data: a mixer chunk, or a mixer music when streamed
  ~AudioClip();
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioSource : public Behaviour {
 public:
  AudioClipPtr clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  void Play();
  void Stop();
  void PlayOneShot(const AudioClipPtr& c, float volumeScale = 1);
  bool isPlaying() const;
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Starts playOnAwake sources each time they become enabled.
  void OnEnable() override;
  // Applies volume/mute changes made this frame to the playing channels.
  void LateUpdate() override;
  ~AudioSource() override;
  // Sets the volume and applies it to the playing channels at once.
  void SetVolume(float v);

 private:
  struct Voice {
    int channel = -1;       // mixer channel, -1 when silent
    uint64_t serial = 0;    // the channel is still ours while its serial matches
    double endsAt = 0;      // engine real time; infinity for a loop
    float scale = 1;        // one-shot volume scale
  };
  bool VoiceAlive(const Voice& v) const;
  void ApplyVolume();
  void StopAll();
  int channel_ = -1;
  double endsAt_ = 0;
  bool playing_ = false;
  Voice main_;
  std::vector<Voice> oneShots_;
  float appliedVolume_ = -1;
};

class Audio {
 public:
  // Opens the device; false (and silent) when none is available or disabled.
  static bool Init(bool enabled);
  static void Shutdown();
  static bool silent();
  struct Played { std::string clip; float volume; bool loop; };
  static const std::vector<Played>& played();
  static void ClearPlayed();
  // A .wav or .ogg file; nullptr and an error line when it is missing or unreadable. Only the
  // headers are read here (for the length); the sound itself is loaded by the mixer, and a
  // streamed clip is read from the file while it plays. The mixer plays one streamed clip at a
  // time: starting another stops the first.
  static AudioClipPtr LoadClip(const std::string& path, bool stream = false);
  static void Record(const AudioClipPtr& c, float volume, bool loop);
  // Seconds of sound in WAV or Ogg Vorbis/Opus bytes, from their headers; 0 when unknown.
  static float ClipLength(const unsigned char* data, size_t size);
};
