// The background loop: twelve bars at 108 beats per minute (26.7 s) over C G Am F | C G F G |
// Am F C G, with a soft pad, bass, a plucked arpeggio, a bell melody and a light shaker. Every
// part is written into looping tracks, so tails that pass the end sound at the start.
#include <string>
#include <thread>

#include "art_generators.h"
#include "track.h"

namespace {

constexpr double kBeat = 60.0 / 108;
constexpr int kBars = 12;

struct Chord {
  int root;       // bass note
  int tones[3];   // pad voicing
};

const Chord kC{36 + 12, {60, 64, 67}}, kG{43, {59, 62, 67}}, kAm{45, {57, 60, 64}}, kF{41, {57, 60, 65}};
const Chord kProgression[kBars] = {kC, kG, kAm, kF, kC, kG, kF, kG, kAm, kF, kC, kG};

// (start beat, length in beats, MIDI note)
const double kMelody[][3] = {
    {0, 1.5, 76},  {1.5, 0.5, 74}, {2, 1, 72},     {3, 1, 67},      // C
    {4, 2, 74},    {6, 1, 71},     {7, 1, 74},                      // G
    {8, 1.5, 76},  {9.5, 0.5, 79}, {10, 2, 81},                     // Am
    {12, 1, 81},   {13, 1, 79},    {14, 1, 77},    {15, 1, 76},     // F
    {16, 2, 79},   {18, 1, 76},    {19, 1, 72},                     // C
    {20, 3, 74},   {23, 1, 67},                                     // G
    {24, 1, 69},   {25, 1, 72},    {26, 1.5, 77},  {27.5, 0.5, 76}, // F
    {28, 2.5, 74}, {30.5, 0.5, 71}, {31, 1, 74},                    // G
    {32, 1, 72},   {33, 1, 76},    {34, 2, 81},                     // Am
    {36, 1, 79},   {37, 1, 77},    {38, 2, 81},                     // F
    {40, 1.5, 79}, {41.5, 0.5, 76}, {42, 2, 72},                    // C
    {44, 2, 74},   {46, 1, 71},    {47, 1, 67},                     // G
};

const Voice kPad{0.6, 1.2, 0.7, 0.7, {{1, 1}, {2, 0.3}, {3, 0.1}, {4, 0.05}}, 0, 0, 0, 0.3, 0.06};
const Voice kBass{0.01, 0.35, 0.45, 0.12, {{1, 1}, {2, 0.45}, {3, 0.15}}};
const Voice kArp{0.003, 0.2, 0.0, 0.12, {{1, 1}, {3, 0.08}}, 1, 1.4, 0.05};
const Voice kMelodyVoice{0.01, 0.5, 0.3, 0.35, {{1, 1}, {2, 0.12}}, 2, 1.1, 0.25, 4.5, 0.08};
const Voice kKick{0.002, 0.12, 0.0, 0.06};

void Pads(Track& t) {
  for (int bar = 0; bar < kBars; ++bar)
    for (int tone : kProgression[bar].tones) {  // a detuned pair per tone, spread wide
      t.Play(kPad, {bar * 4 * kBeat, 4 * kBeat - 0.1, Midi(tone - 0.04), 0.07, -0.45});
      t.Play(kPad, {bar * 4 * kBeat, 4 * kBeat - 0.1, Midi(tone + 0.04), 0.07, 0.45});
    }
}

void Rhythm(Track& t) {
  const int pattern[8] = {0, 2, 1, 2, 3, 2, 1, 2};
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = kProgression[bar];
    double t0 = bar * 4 * kBeat;
    t.Play(kBass, {t0, 1.4 * kBeat, Midi(c.root), 0.35, 0});
    t.Play(kBass, {t0 + 2 * kBeat, 0.9 * kBeat, Midi(c.root), 0.3, 0});
    t.Play(kBass, {t0 + 3 * kBeat, 0.9 * kBeat, Midi(c.root + 7), 0.28, 0});
    for (int i = 0; i < 8; ++i) {
      int note = pattern[i] == 3 ? c.tones[0] + 24 : c.tones[pattern[i]] + 12;
      t.Play(kArp, {t0 + i * kBeat / 2, 0.18, Midi(note), 0.09, i % 2 ? 0.35 : -0.35});
    }
    for (int beat = 0; beat < 4; ++beat) {
      if (beat % 2 == 0) t.Play(kKick, {t0 + beat * kBeat, 0.1, 110, 0.3, 0, 48});
      t.Noise(t0 + (beat + 0.5) * kBeat, 0.025, 0.045, 0.25, 0.9, uint64_t(bar * 4 + beat + 10));
    }
  }
}

void Melody(Track& t) {
  for (const auto& m : kMelody)
    t.Play(kMelodyVoice, {m[0] * kBeat, m[1] * kBeat - 0.05, Midi(m[2]), 0.22, 0});
  t.Echo(kBeat * 0.75, 0.3, 3);
}

}  // namespace

bool WriteMusic(const std::string& root) {
  const double seconds = kBars * 4 * kBeat;
  Track pads(seconds, true), rhythm(seconds, true), melody(seconds, true);
  // The parts are independent; each is made on its own thread and mixed in a fixed order.
  std::thread a([&] { Pads(pads); }), b([&] { Rhythm(rhythm); });
  Melody(melody);
  a.join();
  b.join();
  pads.Mix(rhythm, 1.0);
  pads.Mix(melody, 1.0);
  return pads.WriteWav(root + "/music.wav", 0.7);
}
