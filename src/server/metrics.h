#pragma once
// Counters of one server instance, shown as Prometheus text at /metrics: requests by route,
// method and status, a latency histogram by route, and refusals by error kind.
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

class Metrics {
 public:
  void Record(const std::string& route, const std::string& method, int status, std::chrono::nanoseconds took);
  void RecordError(const std::string& kind);
  void SetConnections(long open) { connections_.store(open); }
  void SetInFlight(long requests) { inFlight_.store(requests); }
  std::string Render() const;

  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1.0,  5.0};

 private:
  struct Histogram {
    std::array<unsigned long long, kBuckets.size()> counts{};
    unsigned long long count = 0;
    double sum = 0;
  };
  mutable std::mutex mu_;
  std::map<std::tuple<std::string, std::string, int>, unsigned long long> requests_;
  std::map<std::string, Histogram> latency_;
  std::map<std::string, unsigned long long> errors_;
  std::atomic<long> connections_{0};
  std::atomic<long> inFlight_{0};
};
