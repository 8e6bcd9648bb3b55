#pragma once
// The analytics service. The embedded form appends each event as one JSON line to
// "analytics.jsonl" in the data folder; tests can read what was sent.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct AnalyticsEvent {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> params;
};

class Analytics {
 public:
  // Queues the event and returns at once; the write happens off the frame.
  static void LogEvent(const std::string& name, std::vector<std::pair<std::string, int64_t>> params);
  static const std::vector<AnalyticsEvent>& sent();
  static void ClearSent();
  // Waits until every queued event is on disk (tests, shutdown).
  static void Flush();
  // Also hands each event to `forward` (on the caller's thread, the main thread), as a backend
  // that collects events needs, starting with the events logged before it was set; empty: none.
  static void SetForwarder(std::function<void(const AnalyticsEvent&)> forward);
};
