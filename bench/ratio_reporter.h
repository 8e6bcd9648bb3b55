#pragma once
// Prints each run as usual, then every run's time as a ratio to a baseline measured in the same
// run (the empty screen's frame), optionally the 16 ms frame budget on the same scale, and the
// drawn frames against the drawn empty frame. A run that failed prints FAILED in the table and
// fails the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Options {
    std::string base = "BM_FrameEmptyScreen";
    bool frameBudget = false;
    std::string drawnBase;  // e.g. "BM_DrawnEmptyScreen": ratios of "BM_Drawn*" runs to it
  };
  RatioReporter() = default;
  explicit RatioReporter(Options o) : options_(std::move(o)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs) {
      if (r.error_occurred) errors_[r.benchmark_name()] = r.error_message;
      else if (r.run_type == Run::RT_Iteration) ns_[r.benchmark_name()] = r.GetAdjustedRealTime() * Scale(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed() const { return !errors_.empty(); }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [name, why] : errors_) std::printf("ratio %-34s / empty frame: FAILED (%s)\n", name.c_str(), why.c_str());
    auto base = ns_.find(options_.base);
    if (base == ns_.end() || base->second <= 0) return;
    for (auto& [name, t] : ns_) std::printf("ratio %-34s / empty frame: %10.1f\n", name.c_str(), t / base->second);
    if (options_.frameBudget)
      std::printf("ratio %-34s / empty frame: %10.1f\n", "16 ms frame budget", 16e6 / base->second);
    auto drawn = ns_.find(options_.drawnBase);
    if (options_.drawnBase.empty() || drawn == ns_.end() || drawn->second <= 0) return;
    for (auto& [name, t] : ns_)
      if (name.rfind("BM_Drawn", 0) == 0)
        std::printf("ratio %-34s / drawn empty frame: %6.2f\n", name.c_str(), t / drawn->second);
  }

 private:
  static double Scale(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
  Options options_;
  std::map<std::string, double> ns_;
  std::map<std::string, std::string> errors_;
};

// main() of a bench program that reports ratios.
inline int RunWithRatios(int argc, char** argv, RatioReporter::Options options = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(options));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed() ? 1 : 0;
}
