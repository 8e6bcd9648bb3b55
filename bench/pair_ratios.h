#pragma once
// A console reporter that also prints, at the end, each run's time against its peer measured in
// the same run: pairs are given as (run, peer, label). With --benchmark_repetitions the medians
// are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class PairRatios : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string run, peer, label;
    double goal = 0;  // printed when set
  };
  explicit PairRatios(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Iteration && !median_.count(name)) t_[name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        median_[name] = true;
        t_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Pair& p : pairs_) {
      auto a = t_.find(p.run), b = t_.find(p.peer);
      if (a == t_.end() || b == t_.end() || b->second <= 0) continue;
      if (p.goal > 0)
        std::printf("ratio %-48s %6.2f  (goal <= %.1f)\n", p.label.c_str(), a->second / b->second, p.goal);
      else
        std::printf("ratio %-48s %6.2f\n", p.label.c_str(), a->second / b->second);
    }
  }
  // Names as Google Benchmark prints them, without the aggregate suffix.
  const std::map<std::string, double>& Times() const { return t_; }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> t_;
  std::map<std::string, bool> median_;
};

inline int RunWithPairs(int argc, char** argv, std::vector<PairRatios::Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PairRatios reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
