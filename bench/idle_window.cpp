// CPU an idle window costs, on every screen and on the menu's panels, against plain SDL peers in
// the same run: an empty window presenting every frame, and one drawing two full-screen pictures
// in every frame. Each run starts the program on a fresh data folder, opens the panel, lets the
// screen settle (its opening animations done, and its endless ones come to rest), then takes the
// CPU time it uses (every thread, user and system) over a few seconds; that CPU time is the run's
// time, so the ratios are ratios of CPU. Needs a display: run this under xvfb-run.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_run.h"
#include "peer_ratio.h"

using namespace child_run;

namespace {

constexpr double kMeasure = 4;  // seconds
// A looping animation rests 4 s after the last input, at the end of its cycle (1.6 s at most).
constexpr double kRest = 6.5;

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

// With `data`, each run gets a new data folder in it.
void Measure(benchmark::State& state, const std::vector<std::string>& args, double settle, const fs::path& data = {}) {
  if (!HasDisplay()) return state.SkipWithError("no display: run under xvfb-run");
  double total = 0;
  int run = 0;
  for (auto _ : state) {
    std::vector<std::string> a = args;
    if (!data.empty()) a.insert(a.end(), {"--data-dir", (data / std::to_string(run++)).string()});
    double cpu = IdleCpu(a, settle);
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

// One screen, or one panel over it: the screen to start on, what is on the player's record, and
// the script that opens the panel (taps at `at` seconds after the first frame).
struct Case {
  const char* label;
  const char* screen;
  bool welcome = false;      // the first visit's welcome panel shows
  bool dailyReward = false;  // the day's reward is due
  std::vector<std::string> script;
  double lastInput = 0;  // seconds after the start
  std::vector<std::string> prefs = {};
};

std::string Tap(double at, const std::string& path) {
  return R"({"at": )" + std::to_string(at) + R"(, "do": "tap", "path": ")" + path + "\"}";
}
std::string Key(double at, const std::string& key) {
  return R"({"at": )" + std::to_string(at) + R"(, "do": "key", "key": ")" + key + "\"}";
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"MainMenu", "MainMenu"},
      {"MainMenu, welcome", "MainMenu", true},
      {"MainMenu, daily reward", "MainMenu", false, true},
      // The leaderboard button opens once the menu has waited 5 s for the board.
      {"MainMenu, leaderboard", "MainMenu", false, false, {Tap(5.5, "**/MainmenuScreen/LeaderboardButton")}, 5.5},
      {"MainMenu, profile", "MainMenu", false, false, {Tap(0.5, "**/TopBar/OnClick_ProfilBtn")}, 0.5},
      {"MainMenu, settings", "MainMenu", false, false, {Tap(0.5, "**/TopBar/OnClick_SettingScreen")}, 0.5},
      {"MainMenu, coins", "MainMenu", false, false, {Tap(0.5, "**/TopBar/Coins")}, 0.5},
      {"MainMenu, store", "MainMenu", false, false, {Tap(0.5, "**/MainmenuScreen/OnClick_StoreScreen")}, 0.5},
      {"MainMenu, quit prompt", "MainMenu", false, false, {Key(0.5, "Escape")}, 0.5},
      {"CategorySelection", "CategorySelection"},
      {"LevelSelection", "LevelSelection"},
      // The level's opening panel goes after 3.5 s.
      {"Gameplay", "Gameplay", false, false, {}, 3.5},
      // The ads notice taken, so the tap reaches the level's own settings.
      {"Gameplay, settings", "Gameplay", false, false, {Tap(4.0, "**/OnClickSettingScreen")}, 4.0,
       {"ADS_DISCLAIMER=1", "PreLevelShow=1"}},
  };
  return cases;
}

void BM_IdleScreen(benchmark::State& state) {
  const Case& c = Cases()[size_t(state.range(0))];
  state.SetLabel(c.label);
  const fs::path dir = Scratch() / ("idle_" + std::to_string(state.range(0)));
  fs::create_directories(dir);
  const fs::path script = dir / "script.jsonl";
  {
    std::ofstream out(script);
    for (const std::string& line : c.script) out << line << "\n";
  }
  // A fixed day, so the day's reward is due or taken as the case says.
  std::vector<std::string> args{Program("apps/twinpix"), "--start-screen", c.screen, "--max-seconds", "60",
                                "--now", "2026-12-21T10:00:00Z", "--script", script.string()};
  if (!c.welcome) args.insert(args.end(), {"--pref", "TutorialComplete=1"});
  if (!c.dailyReward) args.insert(args.end(), {"--pref", "LastRewardTime=2026-12-21T09:00:00Z"});
  for (const std::string& p : c.prefs) args.insert(args.end(), {"--pref", p});
  // Each run on a data folder of its own: the first visit's panels show as the case says.
  Measure(state, args, c.lastInput + kRest, dir / "data");
}
BENCHMARK(BM_IdleScreen)->DenseRange(0, 12)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const std::string it = "/iterations:3/manual_time";
  std::vector<PeerReporter::Row> rows;
  for (size_t i = 0; i < Cases().size(); ++i) {
    std::string run = "BM_IdleScreen/" + std::to_string(i) + it;
    rows.push_back({std::string("idle CPU, ") + Cases()[i].label + " / empty window", run, {"BM_IdleEmptyWindow" + it}});
    rows.push_back(
        {std::string("idle CPU, ") + Cases()[i].label + " / two pictures drawn", run, {"BM_IdleTwoPictures" + it}});
  }
  const int rc = RunWithPeers(argc, argv, rows);
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return rc;
}
