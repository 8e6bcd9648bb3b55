#include "store/push_keys.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

namespace push_keys {

namespace {

// 64 characters in byte order; none of them is refused in a key.
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

struct State {
  std::mutex mutex;
  int64_t lastMs = 0;
  std::array<int, 12> random{};
  std::mt19937_64 engine{std::random_device{}()};
};

State& S() {
  static State state;
  return state;
}

}  // namespace

std::string Next() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  if (now > s.lastMs) {
    s.lastMs = now;
    for (auto& r : s.random) r = static_cast<int>(s.engine() & 63);
  } else {
    // Count up from the last key; should all 12 digits overflow, the time moves on by one.
    int i = 11;
    while (i >= 0 && s.random[i] == 63) s.random[i--] = 0;
    if (i >= 0) {
      ++s.random[i];
    } else {
      ++s.lastMs;
    }
  }
  std::string key(20, ' ');
  int64_t t = s.lastMs;
  for (int i = 7; i >= 0; --i) {
    key[i] = kAlphabet[t & 63];
    t >>= 6;
  }
  for (int i = 0; i < 12; ++i) key[8 + i] = kAlphabet[s.random[i]];
  return key;
}

}  // namespace push_keys
