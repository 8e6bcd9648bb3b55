#pragma once
// Prints each run as usual, then rows of "this run / its peer", where a peer may be the sum of
// several runs of the same program run (an empty window's start plus the decode of what the
// screen shows). Every figure is measured in the same run; a row whose runs were not run (a
// filter) is left out, and a row whose run or peer failed says so and fails the program. With
// --benchmark_repetitions the medians are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class PeerReporter : public benchmark::ConsoleReporter {
 public:
  struct Row {
    std::string label;
    std::string run;                // benchmark name, as printed
    std::vector<std::string> peer;  // summed
    double goal = 0;                // printed when set
  };
  explicit PeerReporter(std::vector<Row> rows) : rows_(std::move(rows)) {}
  bool failed() const { return failed_; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      if (r.error_occurred) {
        errors_[name] = r.error_message;
        continue;
      }
      const double ns = r.GetAdjustedRealTime() * Scale(r.time_unit);
      if (r.run_type == Run::RT_Iteration && !median_.count(name)) ns_[name] = ns;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        median_[name] = true;
        ns_[name] = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Row& row : rows_) {
      if (!ns_.count(row.run) && !errors_.count(row.run)) continue;  // not run (a filter)
      std::string failed;
      for (const std::string* name : Names(row))
        if (auto e = errors_.find(*name); e != errors_.end() && failed.empty()) failed = *name + ": " + e->second;
      if (!failed.empty()) {
        std::printf("ratio %-58s FAILED  (%s)\n", row.label.c_str(), failed.c_str());
        failed_ = true;
        continue;
      }
      auto it = ns_.find(row.run);
      if (it == ns_.end()) continue;
      double peer = 0;
      bool all = true;
      for (const std::string& p : row.peer) {
        auto q = ns_.find(p);
        if (q == ns_.end()) all = false;
        else peer += q->second;
      }
      if (!all || peer <= 0) continue;
      std::printf("ratio %-58s %8.2f  (%.1f / %.1f ms)", row.label.c_str(), it->second / peer, it->second / 1e6,
                  peer / 1e6);
      if (row.goal > 0) std::printf("  (goal <= %.1f)", row.goal);
      std::printf("\n");
    }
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
  static std::vector<const std::string*> Names(const Row& row) {
    std::vector<const std::string*> names{&row.run};
    for (const std::string& p : row.peer) names.push_back(&p);
    return names;
  }
  std::vector<Row> rows_;
  std::map<std::string, std::string> errors_;
  bool failed_ = false;
  std::map<std::string, double> ns_;
  std::map<std::string, bool> median_;
};

inline int RunWithPeers(int argc, char** argv, std::vector<PeerReporter::Row> rows) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PeerReporter reporter(std::move(rows));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed() ? 1 : 0;
}
