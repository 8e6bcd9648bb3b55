// Cost of matching a tap path against an object's path as the pattern gains "**" segments, as a
// ratio to a pattern with one "**" on the same path, in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/app/script_runner.h"
#include "ratio_reporter.h"

namespace {

const std::string kDeep = "Canvas/Panel/Row0/Row1/Row2/Row3/Row4/Row5/Row6/Row7/Row8/Row9/Button/Text";

std::string Pattern(int stars, const char* last) {
  std::string p;
  for (int i = 0; i < stars; ++i) p += "**/";
  return p + last;
}

void Match(benchmark::State& state, const std::string& pattern) {
  for (auto _ : state) benchmark::DoNotOptimize(ScriptRunner::PathMatches(pattern, kDeep));
}

void BM_OneDoubleStar(benchmark::State& state) { Match(state, Pattern(1, "Missing")); }
void BM_EightDoubleStars(benchmark::State& state) { Match(state, Pattern(8, "Missing")); }
void BM_FortyEightDoubleStars(benchmark::State& state) { Match(state, Pattern(48, "Missing")); }

BENCHMARK(BM_OneDoubleStar);
BENCHMARK(BM_EightDoubleStars);
BENCHMARK(BM_FortyEightDoubleStars);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter::Options o;
  o.base = "BM_OneDoubleStar";
  return RunWithRatios(argc, argv, o);
}
