#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

bool RateLimiter::Take(const std::string& who, TimePoint now, int& retryAfterS) {
  if (rate_ <= 0) return true;
  std::lock_guard lock(mu_);
  if (buckets_.size() >= max_) Shrink(now);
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

size_t RateLimiter::Size() {
  std::lock_guard lock(mu_);
  return buckets_.size();
}

void RateLimiter::Shrink(TimePoint now) {
  // Full buckets say nothing a new one would not.
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    double t = it->second.tokens + std::chrono::duration<double>(now - it->second.last).count() * rate_;
    it = t >= burst_ ? buckets_.erase(it) : std::next(it);
  }
  if (buckets_.size() < max_ * 3 / 4) return;
  // Still full (many callers at once, or many names): the half used longest ago goes.
  std::vector<TimePoint> lasts;
  lasts.reserve(buckets_.size());
  for (const auto& [who, b] : buckets_) lasts.push_back(b.last);
  auto mid = lasts.begin() + static_cast<std::ptrdiff_t>(lasts.size() / 2);
  std::nth_element(lasts.begin(), mid, lasts.end());
  const TimePoint cut = *mid;
  std::erase_if(buckets_, [&](const auto& e) { return e.second.last <= cut; });
}
