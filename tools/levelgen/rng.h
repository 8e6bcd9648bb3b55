#pragma once
// Deterministic random numbers for level making: xoshiro256** seeded through splitmix64. Our own
// distributions, so a seed gives the same levels with every standard library.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace levelgen {

class Rng {
 public:
  explicit Rng(uint64_t seed) {
    for (auto& s : s_) s = SplitMix(seed);
  }

  static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Mixes several values into one seed.
  static uint64_t Mix(uint64_t a, uint64_t b, uint64_t c = 0) {
    uint64_t x = a;
    uint64_t h = SplitMix(x);
    x = h ^ b;
    h = SplitMix(x);
    x = h ^ c;
    return SplitMix(x);
  }

  uint64_t Next() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // [0, 1)
  double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double a, double b) { return a + (b - a) * Unit(); }
  // [a, b] inclusive
  int Int(int a, int b) { return a + int(Next() % uint64_t(b - a + 1)); }
  bool Chance(double p) { return Unit() < p; }
  double Sign() { return Chance(0.5) ? 1.0 : -1.0; }
  // Rough bell curve in [-1, 1].
  double Bell() { return (Unit() + Unit() + Unit()) / 1.5 - 1.0; }
  uint32_t Seed32() { return uint32_t(Next() >> 32); }
  // An independent stream, so adding draws in one place does not reshuffle everything after it.
  Rng Fork() { return Rng(Next()); }

  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[size_t(Next() % v.size())];
  }
  template <class T, size_t N>
  const T& Pick(const T (&v)[N]) {
    return v[size_t(Next() % N)];
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[size_t(Next() % i)]);
  }
  // Index by weights.
  int Weighted(const std::vector<double>& w) {
    double sum = 0;
    for (double x : w) sum += x;
    double r = Unit() * sum;
    for (size_t i = 0; i < w.size(); ++i) {
      if (r < w[i]) return int(i);
      r -= w[i];
    }
    return int(w.size()) - 1;
  }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

}  // namespace levelgen
