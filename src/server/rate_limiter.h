#pragma once
// A token bucket per caller (device, or address for callers without one), in this instance's
// memory: each instance behind a load balancer limits what reaches it.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class RateLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // `ratePerS` tokens a second, at most `burst` saved up; a rate of 0 turns limiting off.
  // At most `maxCallers` buckets are kept: past that, the full ones and then the longest unused
  // are dropped.
  RateLimiter(double ratePerS, double burst, size_t maxCallers = 100000)
      : rate_(ratePerS), burst_(burst), max_(maxCallers < 2 ? 2 : maxCallers) {}
  // Takes a token; when none is left, false and the seconds until one is (at least 1).
  bool Take(const std::string& who, TimePoint now, int& retryAfterS);
  size_t Size();

 private:
  struct Bucket {
    double tokens;
    TimePoint last;
  };
  void Shrink(TimePoint now);
  double rate_, burst_;
  size_t max_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};
