#pragma once
// Where a backend takes analytics events, when it takes them at all (the game server does; the
// embedded backend leaves them to the data folder's log). Sending is fire and forget.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  // Any thread; returns at once.
  virtual void Send(const std::string& name, const std::vector<std::pair<std::string, int64_t>>& params) = 0;
};
