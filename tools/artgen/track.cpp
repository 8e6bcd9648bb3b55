#include "track.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "rng.h"

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

Track::Track(double seconds, bool loop)
    : loop_(loop), left_(size_t(std::lround(seconds * kRate))), right_(left_.size()) {}

void Track::Add(int64_t frame, double l, double r) {
  int64_t n = int64_t(left_.size());
  if (loop_)
    frame = ((frame % n) + n) % n;
  else if (frame < 0 || frame >= n)
    return;
  left_[size_t(frame)] += float(l);
  right_[size_t(frame)] += float(r);
}

// Walks the track one frame per Add, wrapping on a loop, without a division per sample.
class Track::Cursor {
 public:
  Cursor(Track& t, int64_t frame) : t_(t), n_(int64_t(t.left_.size())), i_(frame) {
    if (t_.loop_) i_ = ((i_ % n_) + n_) % n_;
  }
  void Add(double l, double r) {
    if (i_ >= 0 && i_ < n_) {
      t_.left_[size_t(i_)] += float(l);
      t_.right_[size_t(i_)] += float(r);
    }
    if (++i_ == n_ && t_.loop_) i_ = 0;
  }

 private:
  Track& t_;
  int64_t n_, i_;
};

namespace {

constexpr int kTable = 4096;

// One period of `partials` (integer ratios only), for a table look-up in place of a sin() per
// partial and sample.
std::vector<double> Wavetable(const std::vector<std::pair<double, double>>& partials) {
  std::vector<double> table(kTable + 1);
  for (int i = 0; i <= kTable; ++i)
    for (const auto& [ratio, level] : partials) table[size_t(i)] += level * std::sin(2 * M_PI * ratio * i / kTable);
  return table;
}

double Lookup(const std::vector<double>& table, double cycles) {
  double x = (cycles - std::floor(cycles)) * kTable;
  int i = int(x);
  return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * (x - i);
}

bool Harmonic(const Voice& v) {
  if (v.fm_ratio > 0) return false;
  for (const auto& p : v.partials)
    if (p.first != std::floor(p.first)) return false;
  return true;
}

}  // namespace

void Track::Play(const Voice& v, const Note& note) {
  const double dt = 1.0 / kRate;
  const double length = note.hold + 4.5 * v.release;  // then below -39 dB
  const int64_t first = std::lround(note.start * kRate), frames = std::lround(length * kRate);
  const double pl = std::cos((note.pan + 1) * M_PI / 4), pr = std::sin((note.pan + 1) * M_PI / 4);
  // Exponential curves advance by one factor per sample instead of an exp() each.
  const double decay_step = std::exp(-dt / std::max(v.decay, 1e-4));
  const double release_step = std::exp(-dt / std::max(v.release, 1e-4));
  const double fm_step = v.fm_decay > 0 ? std::exp(-dt / v.fm_decay) : 1.0;
  const double glide_step =
      note.glide_to > 0 ? std::pow(note.glide_to / note.freq, dt / note.hold) : 1.0;
  const double vibrato = v.vibrato_semitones * M_LN2 / 12;  // small depths: 2^x ~ 1 + x ln 2
  static const std::vector<double> sine = Wavetable({{1, 1}});
  const bool harmonic = Harmonic(v);
  const std::vector<double> table = harmonic ? Wavetable(v.partials) : std::vector<double>();
  Cursor out_at(*this, first);
  // Phases in cycles.
  double carrier = 0, modulator = 0, fall = 1, index = v.fm_index, freq = note.freq, env = 0;
  for (int64_t i = 0; i < frames; ++i) {
    double t = i * dt;
    // Smooth attack, exponential fall to the sustain level, exponential release.
    if (t < v.attack) {
      env = std::pow(std::sin(M_PI / 2 * t / v.attack), 2);
    } else if (t < note.hold) {
      env = v.sustain + (1 - v.sustain) * fall;
      fall *= decay_step;
    } else {
      env *= release_step;
    }
    double out = env * std::min(1.0, double(frames - i) / (0.004 * kRate));  // no end click

    double f = freq;
    if (t < note.hold) freq *= glide_step;
    if (vibrato > 0) f *= 1 + vibrato * Lookup(sine, v.vibrato_hz * t) * std::min(1.0, t / 0.3);
    double s = 0;
    if (harmonic) {
      s = Lookup(table, carrier);
    } else {
      double fm = v.fm_ratio > 0 ? index * Lookup(sine, modulator) : 0;
      index *= fm_step;
      for (const auto& [ratio, level] : v.partials) s += level * std::sin(2 * M_PI * ratio * carrier + fm);
    }
    carrier += f * dt;
    modulator += f * v.fm_ratio * dt;
    if (carrier > 1024) carrier -= 1024;  // keep the phases small and exact
    if (modulator > 1024) modulator -= 1024;
    s *= out * note.gain;
    out_at.Add(s * pl, s * pr);
  }
}

void Track::Noise(double start, double decay, double gain, double pan, double brightness,
                  uint64_t seed) {
  Rng rng(seed);
  const int64_t first = std::lround(start * kRate), frames = std::lround(decay * 7 * kRate);
  const double pl = std::cos((pan + 1) * M_PI / 4), pr = std::sin((pan + 1) * M_PI / 4);
  const double k = 1 - brightness * 0.95;  // one-pole low-pass; the output is what it removes
  Cursor out_at(*this, first);
  double low = 0;
  for (int64_t i = 0; i < frames; ++i) {
    double x = rng.Uniform(-1, 1);
    low += k * (x - low);
    double s = (x - low) * gain * std::exp(-double(i) / (decay * kRate));
    s *= std::min(1.0, double(frames - i) / (0.004 * kRate));
    out_at.Add(s * pl, s * pr);
  }
}

void Track::Echo(double delay, double feedback, int taps) {
  const std::vector<float> l = left_, r = right_;
  const int64_t d = std::lround(delay * kRate), n = int64_t(l.size());
  double g = 1;
  for (int tap = 1; tap <= taps; ++tap) {
    g *= feedback;
    bool swap = tap % 2;  // alternate sides
    for (int64_t i = 0; i < n; ++i) {
      double sl = swap ? r[size_t(i)] : l[size_t(i)], sr = swap ? l[size_t(i)] : r[size_t(i)];
      Add(i + tap * d, sl * g, sr * g);
    }
  }
}

void Track::Mix(const Track& other, double gain) {
  size_t n = std::min(left_.size(), other.left_.size());
  for (size_t i = 0; i < n; ++i) {
    left_[i] += float(other.left_[i] * gain);
    right_[i] += float(other.right_[i] * gain);
  }
}

namespace {

void Put16(std::string& b, uint16_t v) { b += char(v & 0xff), b += char(v >> 8); }
void Put32(std::string& b, uint32_t v) { Put16(b, uint16_t(v & 0xffff)), Put16(b, uint16_t(v >> 16)); }

}  // namespace

bool Track::WriteWav(const std::string& path, double peak) const {
  float max = 1e-9f;
  for (size_t i = 0; i < left_.size(); ++i) max = std::max({max, std::fabs(left_[i]), std::fabs(right_[i])});
  const double scale = peak * 32767 / max;
  const uint32_t data = uint32_t(left_.size() * 4);
  std::string b;
  b.reserve(44 + data);
  b += "RIFF";
  Put32(b, 36 + data);
  b += "WAVEfmt ";
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 2);
  Put32(b, kRate);
  Put32(b, kRate * 4);
  Put16(b, 4);
  Put16(b, 16);
  b += "data";
  Put32(b, data);
  for (size_t i = 0; i < left_.size(); ++i) {
    Put16(b, uint16_t(int16_t(std::lround(std::clamp(left_[i] * scale, -32767.0, 32767.0)))));
    Put16(b, uint16_t(int16_t(std::lround(std::clamp(right_[i] * scale, -32767.0, 32767.0)))));
  }
  std::ofstream out(path, std::ios::binary);
  out.write(b.data(), std::streamsize(b.size()));
  return bool(out);
}
