// CPU an idle window costs, on the category, grid and level screens, against plain SDL peers in
// the same run: an empty window presenting every frame, and one drawing two full-screen pictures
// in every frame. Each run starts the program, lets the screen settle (its opening animations and
// panels done), then takes the CPU time it uses (every thread, user and system) over a few
// seconds; that CPU time is the run's time, so the ratios are ratios of CPU. Needs a display: run
// this under xvfb-run.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "peer_ratio.h"

using namespace child_run;

namespace {

constexpr double kMeasure = 4;  // seconds

// CPU seconds of the program between `settle` seconds after its start and kMeasure later.
double IdleCpu(const std::vector<std::string>& args, double settle) {
  pid_t pid = Start(args, true);
  if (pid <= 0) return -1;
  std::this_thread::sleep_for(std::chrono::duration<double>(settle));
  double a = CpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(kMeasure));
  double b = CpuSeconds(pid);
  kill(pid, SIGTERM);
  Wait(pid);
  return a < 0 || b < 0 ? -1 : b - a;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args, double settle) {
  if (!HasDisplay()) return state.SkipWithError("no display: run under xvfb-run");
  double total = 0;
  for (auto _ : state) {
    double cpu = IdleCpu(args, settle);
    if (cpu < 0) return state.SkipWithError("the program ended early");
    state.SetIterationTime(cpu);
    total += cpu;
  }
  state.counters["cpu_pct"] = 100 * total / (kMeasure * double(state.iterations()));
}

void BM_IdleEmptyWindow(benchmark::State& state) {
  Measure(state, {Program("bench/bench_empty_window"), "idle", "60"}, 1.5);
}
BENCHMARK(BM_IdleEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IdleTwoPictures(benchmark::State& state) {
  Measure(state, {Program("bench/bench_empty_window"), "idle", "60", "2"}, 1.5);
}
BENCHMARK(BM_IdleTwoPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

const char* kScreens[] = {"CategorySelection", "LevelSelection", "Gameplay"};

void BM_IdleScreen(benchmark::State& state) {
  const std::string screen = kScreens[state.range(0)];
  state.SetLabel(screen);
  std::string data = (Scratch() / ("idle_" + screen)).string();
  // The level's opening panel goes after 3.5 s.
  Measure(state, {Program("apps/twinpix"), "--data-dir", data, "--start-screen", screen, "--max-seconds", "60"},
          screen == "Gameplay" ? 5 : 3);
}
BENCHMARK(BM_IdleScreen)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const std::string it = "/iterations:3/manual_time";
  std::vector<PeerReporter::Row> rows;
  for (int i = 0; i < 3; ++i) {
    std::string run = "BM_IdleScreen/" + std::to_string(i) + it;
    rows.push_back({std::string("idle CPU, ") + kScreens[i] + " / empty window", run, {"BM_IdleEmptyWindow" + it}});
    rows.push_back({std::string("idle CPU, ") + kScreens[i] + " / two pictures drawn", run, {"BM_IdleTwoPictures" + it}});
  }
  return RunWithPeers(argc, argv, rows);
}
