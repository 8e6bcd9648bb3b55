#pragma once
// A token bucket per caller (device, or address for callers without one), in this instance's
// memory: each instance behind a load balancer limits what reaches it.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // `ratePerS` tokens a second, at most `burst` saved up; a rate of 0 turns limiting off.
  RateLimiter(double ratePerS, double burst) : rate_(ratePerS), burst_(burst) {}
  // Takes a token; when none is left, false and the seconds until one is (at least 1).
  bool Take(const std::string& who, TimePoint now, int& retryAfterS);

 private:
  struct Bucket {
    double tokens;
    TimePoint last;
  };
  double rate_, burst_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};
