#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

bool RateLimiter::Take(const std::string& who, TimePoint now, int& retryAfterS) {
  if (rate_ <= 0) return true;
  std::lock_guard lock(mu_);
  // Full buckets say nothing a new one would not; drop them when the table grows.
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      double t = it->second.tokens + std::chrono::duration<double>(now - it->second.last).count() * rate_;
      it = t >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(who, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.last).count() * rate_);
    b.last = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  retryAfterS = std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
  return false;
}
