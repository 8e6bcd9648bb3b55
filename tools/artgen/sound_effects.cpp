// The short clips: button click, lost life, found difference, hint, win, loss and the ad jingle.
#include <functional>
#include <string>

#include "art_generators.h"
#include "track.h"

namespace {

// Soft bell: an inharmonic FM ratio gives the shimmer, the depth fades quickly.
const Voice kBell{0.002, 0.35, 0.0, 0.3, {{1, 1}, {2, 0.15}}, 3.5, 1.8, 0.12};
const Voice kPluck{0.003, 0.22, 0.0, 0.1, {{1, 1}, {2, 0.25}}, 1, 1.6, 0.06};
const Voice kBrass{0.03, 0.4, 0.7, 0.18, {{1, 1}, {2, 0.55}, {3, 0.35}, {4, 0.2}, {5, 0.1}}, 1, 0.6, 0.2};
const Voice kHorn{0.05, 0.5, 0.8, 0.25, {{1, 1}, {2, 0.45}, {3, 0.25}, {4, 0.1}}, 0, 0, 0, 5, 0.25};

void Click(Track& t) {
  Voice blip{0.001, 0.03, 0.0, 0.02, {{1, 1}, {2, 0.3}}};
  t.Play(blip, {0, 0.035, 1250, 0.9, 0, 650});
  t.Noise(0, 0.004, 0.25, 0, 0.7, 1);
}

void LifeLost(Track& t) {
  Voice buzz{0.006, 0.25, 0.5, 0.08, {{1, 1}, {3, 0.3}, {5, 0.16}, {7, 0.08}}};
  t.Play(buzz, {0.00, 0.11, Midi(64), 0.5, -0.1, Midi(62)});
  t.Play(buzz, {0.14, 0.24, Midi(60), 0.55, 0.1, Midi(55)});
  Voice thud{0.002, 0.08, 0.0, 0.05};
  t.Play(thud, {0, 0.1, 140, 0.6, 0, 60});
}

void Found(Track& t) {
  t.Play(kBell, {0.00, 0.10, Midi(88), 0.55, -0.2});
  t.Play(kBell, {0.08, 0.20, Midi(95), 0.55, 0.2});
  t.Play(kBell, {0.16, 0.10, Midi(100), 0.25, 0.0});
  t.Noise(0.0, 0.02, 0.06, 0, 0.95, 2);
}

void Hint(Track& t) {
  // The five notes rise 0.07 s apart while the fifth value moves from -0.5 to 0.5 in steps of
  // 0.25.
  const int notes[] = {84, 88, 91, 96, 100};
  for (int i = 0; i < 5; ++i) t.Play(kBell, {i * 0.07, 0.08, Midi(notes[i]), 0.4, -0.5 + i * 0.25});
  Voice shimmer{0.15, 0.4, 0.3, 0.3, {{1, 1}}, 0, 0, 0, 6, 0.2};
  t.Play(shimmer, {0.1, 0.4, Midi(103), 0.12, 0});
  t.Echo(0.11, 0.35, 3);
}

void Win(Track& t) {
  t.Play(kBrass, {0.00, 0.10, Midi(67), 0.35, -0.2});
  t.Play(kBrass, {0.12, 0.10, Midi(72), 0.35, 0.0});
  t.Play(kBrass, {0.24, 0.10, Midi(76), 0.35, 0.2});
  t.Play(kBrass, {0.36, 0.30, Midi(79), 0.4, 0.0});
  // The final chord is spread by pitch: (n - 78) / 10.0 gives -0.6, -0.2, 0.1 and 0.6. The divisor
  // must stay a floating-point number, or all four would round to 0.
  for (int n : {72, 76, 79, 84}) t.Play(kBrass, {0.72, 0.75, Midi(n), 0.22, (n - 78) / 10.0});
  // The pitch pattern 96, 100, 104 plays twice over the held chord, switching sides with each
  // note.
  for (int i = 0; i < 6; ++i) t.Play(kBell, {0.75 + i * 0.09, 0.06, Midi(96 + (i % 3) * 4), 0.18, i % 2 ? 0.5 : -0.5});
  t.Echo(0.16, 0.25, 2);
}

void Lose(Track& t) {
  const int notes[] = {67, 66, 65};
  for (int i = 0; i < 3; ++i) t.Play(kHorn, {i * 0.32, 0.24, Midi(notes[i]), 0.4, 0});
  // Starts at 3 * 0.32 = 0.96, so it keeps the loop's pace, and note 64 continues its fall by
  // semitones.
  t.Play(kHorn, {0.96, 0.7, Midi(64), 0.45, 0, Midi(63)});
}

void AdJingle(Track& t) {
  const int run[] = {72, 76, 79, 84};
  // Four steps of 0.125 s end at 0.5 s, exactly where the first chord below comes in.
  for (int i = 0; i < 4; ++i) t.Play(kPluck, {i * 0.125, 0.1, Midi(run[i]), 0.4, -0.3 + i * 0.2});
  const int chords[][3] = {{65, 69, 72}, {67, 71, 74}, {72, 76, 79}};
  // The chords start at 0.5, 0.875 and 1.25 s. The last is held for 0.7 s instead of 0.28, and the
  // first bell below starts together with it.
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k)
      t.Play(kBrass, {0.5 + c * 0.375, c == 2 ? 0.7 : 0.28, Midi(chords[c][k]), 0.18, (k - 1) * 0.4});
  t.Play(kBell, {1.25, 0.2, Midi(96), 0.35, 0});
  t.Play(kBell, {1.33, 0.3, Midi(100), 0.3, 0.3});
  t.Echo(0.125, 0.3, 2);
}

// The name becomes the file name. The length has to hold the last note and its tail: the chord in
// Win ends at 0.72 + 0.75 = 1.47 s, within its 2.2.
struct Clip {
  const char* name;
  double seconds;
  std::function<void(Track&)> compose;
};

}  // namespace

// Each clip is composed into a fresh track that does not loop, then written. A failed write makes
// the result false but the remaining clips are still made.
bool WriteSoundEffects(const std::string& root) {
  const Clip clips[] = {
      {"click", 0.12, Click},   {"lifelost", 0.7, LifeLost}, {"found", 0.9, Found},
      {"hint", 1.2, Hint},      {"win", 2.2, Win},           {"lose", 2.3, Lose},
      {"ad", 2.4, AdJingle},
  };
  bool ok = true;
  for (const Clip& c : clips) {
    Track t(c.seconds, false);
    c.compose(t);
    ok &= t.WriteWav(root + "/" + c.name + ".wav", 0.8);
  }
  return ok;
}
