#pragma once
// A stereo float track that notes are synthesised into (additive partials with FM, envelopes,
// glides, vibrato), with echo and mixing, written out as 44.1 kHz 16-bit stereo WAV. A looping
// track wraps everything that runs past its end back to the start, so the loop is seamless.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Voice {
  double attack = 0.005, decay = 0.2, sustain = 0.0, release = 0.1;  // seconds, level 0..1
  std::vector<std::pair<double, double>> partials = {{1, 1}};        // (frequency ratio, level)
  double fm_ratio = 0, fm_index = 0, fm_decay = 0;  // fm_decay 0 keeps the depth constant
  double vibrato_hz = 0, vibrato_semitones = 0;
};

struct Note {
  double start, hold, freq;  // seconds, seconds until release, Hz
  double gain = 0.5, pan = 0;  // pan -1 (left) .. 1 (right)
  double glide_to = 0;         // Hz reached at the release; 0 = steady pitch
};

double Midi(double note);  // frequency of a MIDI note number

class Track {
 public:
  static constexpr int kRate = 44100;

  Track(double seconds, bool loop);
  void Play(const Voice& voice, const Note& note);
  // A burst of noise, high-passed by `brightness` (0 dull .. 1 hiss), decaying exponentially.
  void Noise(double start, double decay, double gain, double pan, double brightness, uint64_t seed);
  // Ping-pong echo of `taps` repeats, each `feedback` times quieter.
  void Echo(double delay, double feedback, int taps);
  void Mix(const Track& other, double gain);
  bool WriteWav(const std::string& path, double peak) const;

 private:
  class Cursor;
  void Add(int64_t frame, double l, double r);
  bool loop_;
  std::vector<float> left_, right_;
};
