// Start-up of the real program, headless and on simulated time (--fast), so the splash's timed
// waits cost no wall time: from process start to the main menu's first frame through the splash,
// and straight onto the menu, as ratios to the start-up of the small demo screen in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ratio_reporter.h"

namespace fs = std::filesystem;

namespace {

// The game program beside this one in the build tree.
std::string Binary() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "apps" / "twinpix").string();
}

fs::path Scratch() {
  static fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "twinpix_bench_XXXXXX").string();
    return fs::path(mkdtemp(tmpl.data()) ? tmpl : "");
  }();
  return dir;
}

// Runs the program with a script; the listing it prints goes to `listing`. False on failure.
bool RunGame(const std::vector<std::string>& extra, const std::string& script, const fs::path& listing) {
  const fs::path scriptFile = Scratch() / "script.jsonl";
  std::ofstream(scriptFile) << script;
  std::vector<std::string> args{Binary(), "--headless", "--fast", "--data-dir", (Scratch() / "data").string(),
                                "--script", scriptFile.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    dup2(null, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ListingShows(const fs::path& listing, const std::string& screen) {
  std::ifstream in(listing);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  return text.find("\"screen\":\"" + screen + "\"") != std::string::npos;
}

void Start(benchmark::State& state, const std::vector<std::string>& extra, const std::string& script,
           const std::string& screen) {
  const fs::path listing = Scratch() / "listing.json";
  for (auto _ : state) {
    if (!RunGame(extra, script, listing)) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  if (!ListingShows(listing, screen)) state.SkipWithError(("not on " + screen).c_str());
}

// The baseline: the demo screen, quit in its first frame.
void BM_StartEmptyScreen(benchmark::State& state) {
  Start(state, {"--start-screen", "Demo"}, R"({"at": 0, "do": "tree"})" "\n" R"({"do": "quit"})" "\n", "Demo");
}
BENCHMARK(BM_StartEmptyScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

// Splash (its 2 s wait and 99 fill steps of 0.06 s, each rounded up to whole frames: about 8.6 s
// simulated), then the menu, listed at 9 s.
void BM_StartThroughSplashToMainMenu(benchmark::State& state) {
  Start(state, {}, R"({"at": 9.0, "do": "tree"})" "\n" R"({"do": "quit"})" "\n", "MainMenu");
}
BENCHMARK(BM_StartThroughSplashToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

// The menu as the first screen: the long-lived objects, the menu with every panel, one frame.
void BM_StartOnMainMenu(benchmark::State& state) {
  Start(state, {"--start-screen", "MainMenu"}, R"({"at": 0, "do": "tree"})" "\n" R"({"do": "quit"})" "\n",
        "MainMenu");
}
BENCHMARK(BM_StartOnMainMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

// For comparison: category selection as the first screen, which loads the same theme pictures.
void BM_StartOnCategorySelection(benchmark::State& state) {
  Start(state, {"--start-screen", "CategorySelection"},
        R"({"at": 0, "do": "tree"})" "\n" R"({"do": "quit"})" "\n", "CategorySelection");
}
BENCHMARK(BM_StartOnCategorySelection)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, {"BM_StartEmptyScreen/iterations:10"}); }
