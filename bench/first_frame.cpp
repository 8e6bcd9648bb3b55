// Start-up to the first frame with content, each against its peer measured in the same run:
// - headless, a cold start onto a stored level (a level past the built-in ones, both pictures in
//   the data folder), against reading and decoding those two pictures;
// - in a window, the game's start (its first screen, category selection, and the main menu) to
//   its first presented frame, with sound on as a player has it, against an empty SDL window's
//   start to its first frame plus the decode of the pictures that screen shows.
// Every run ends right after its first frame (its teardown included, in the peer's too). The
// window rows need a display: run this under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "peer_ratio.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/media/image_codec.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/ui.h"
#include "scenes/screens.h"

namespace fs = std::filesystem;
using namespace child_run;

namespace {

constexpr int kStoredLevel = 7;  // past the built-in levels, and no level-five popup

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// A data folder holding one stored level, as the game stores pictures (PNG content in .jpg).
fs::path StoredLevelFolder() {
  static fs::path dir = [] {
    fs::path d = Scratch() / "stored";
    for (const char* type : {"Original", "Copy"}) {
      fs::create_directories(d / "Anime" / type);
      fs::path src = fs::path(TWINPIX_ASSET_DIR) / "Anime" / type / "0.png";
      std::vector<uint8_t> png = EncodePng(DecodeImage(Bytes(src)), 1);
      std::ofstream(d / "Anime" / type / (std::to_string(kStoredLevel) + ".jpg"), std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    return d;
  }();
  return dir;
}

fs::path QuitScript() {
  fs::path p = Scratch() / "quit.jsonl";
  std::ofstream(p) << R"({"at": 0, "do": "tree"})" "\n" R"({"at": 0, "do": "quit"})" "\n";
  return p;
}

void BM_HeadlessStartToStoredLevel(benchmark::State& state) {
  const fs::path data = StoredLevelFolder(), out = Scratch() / "level.out", err = Scratch() / "level.err";
  std::vector<std::string> args{Program("apps/twinpix"), "--headless", "--fast", "--data-dir", data.string(),
                                "--start-screen", "Gameplay", "--pref", "selectedLevel=" + std::to_string(kStoredLevel),
                                "--script", QuitScript().string()};
  for (auto _ : state)
    if (!Run(args, false, out, err)) return state.SkipWithError("the program failed");
  std::string log = ReadFile(err);
  size_t first = log.find("Returned from local storage");
  if (first == std::string::npos || log.find("Returned from local storage", first + 1) == std::string::npos)
    state.SkipWithError("the level's pictures did not come from the data folder");
}
BENCHMARK(BM_HeadlessStartToStoredLevel)->Unit(benchmark::kMillisecond)->Iterations(15);

// What stands under every start: loading the program and its libraries, and leaving again.
void BM_ProgramLoadOnly(benchmark::State& state) {
  for (auto _ : state)
    if (!Run({Program("apps/twinpix"), "--help"}, false)) return state.SkipWithError("the program failed");
}
BENCHMARK(BM_ProgramLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_DecodeTwoStoredPictures(benchmark::State& state) {
  const fs::path data = StoredLevelFolder();
  for (auto _ : state)
    for (const char* type : {"Original", "Copy"}) {
      ImageData img = DecodeImage(Bytes(data / "Anime" / type / (std::to_string(kStoredLevel) + ".jpg")));
      benchmark::DoNotOptimize(img.rgba.data());
    }
}
BENCHMARK(BM_DecodeTwoStoredPictures)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_EmptyWindowFirstFrame(benchmark::State& state) {
  if (!HasDisplay()) return state.SkipWithError("no display: run under xvfb-run");
  for (auto _ : state)
    if (!Run({Program("bench/bench_empty_window"), "first-frame"}, true)) return state.SkipWithError("the peer failed");
}
BENCHMARK(BM_EmptyWindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

const char* kScreens[] = {"SplashScreen", "CategorySelection", "MainMenu"};
constexpr int kScreenCount = 3;

void BM_WindowStartToFirstFrame(benchmark::State& state) {
  if (!HasDisplay()) return state.SkipWithError("no display: run under xvfb-run");
  const std::string screen = kScreens[state.range(0)];
  state.SetLabel(screen);
  const fs::path data = Scratch() / ("window_" + screen), out = Scratch() / "window.out";
  std::vector<std::string> args{Program("apps/twinpix"), "--data-dir", data.string(), "--start-screen", screen,
                                "--script", QuitScript().string()};
  Run(args, true);  // the data folder's first run (its first visit's panels) is not the start measured
  for (auto _ : state)
    if (!Run(args, true, out)) return state.SkipWithError(("the program failed on " + screen).c_str());
  if (ReadFile(out).find("\"screen\":\"" + screen + "\"") == std::string::npos)
    state.SkipWithError(("not on " + screen).c_str());
}
BENCHMARK(BM_WindowStartToFirstFrame)->DenseRange(0, kScreenCount - 1)->Unit(benchmark::kMillisecond)->Iterations(10);

// The built-in pictures a screen's first frame draws: the screen built in this process, headless,
// and drawn once by the software renderer.
std::vector<std::string> ShownPictures(const std::string& screen) {
  Log::SetConsoleEnabled(false);
  Settings::ResetToDefaults();
  Settings::Set("backend.enabled", "false");
  fs::path data = Scratch() / ("shown_" + screen);
  fs::create_directories(data);
  Paths::SetDataFolder(data.string());
  PlayerPrefs::Open((data / "prefs.sqlite").string());
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  Resources::ClearCache();
  std::vector<std::string> files;
  {
    Engine engine;
    Screen::SetSize(1080, 1920);
    Renderer::Init(Renderer::Options{});
    Ui::Install();
    RegisterScreens();
    SceneManager::LoadScene(screen);
    engine.LoadPendingScreen();
    engine.Tick(1.0 / 60);
    ImageData shot;
    Renderer::RenderScreen(shot);
    files = Resources::DecodedPictures();
    engine.Shutdown();
    Ui::Uninstall();
    engine.UnloadAll();
    Renderer::Shutdown();
    SceneManager::ClearRegistry();
  }
  PlayerPrefs::Close();
  Resources::ClearCache();
  return files;
}

void BM_DecodeShownPictures(benchmark::State& state) {
  const std::string screen = kScreens[state.range(0)];
  std::vector<std::string> files = ShownPictures(screen);
  std::vector<std::vector<uint8_t>> bytes;
  state.SetLabel(screen + ", " + std::to_string(files.size()) + " pictures");
  for (auto _ : state)
    for (const std::string& f : files) {
      ImageData img = DecodeImage(Bytes(fs::path(TWINPIX_ASSET_DIR) / f));
      benchmark::DoNotOptimize(img.rgba.data());
    }
}
BENCHMARK(BM_DecodeShownPictures)->DenseRange(0, kScreenCount - 1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  const std::string it10 = "/iterations:10", it15 = "/iterations:15";
  std::vector<PeerReporter::Row> rows{
      {"headless start to a stored level / decoding its two pictures", "BM_HeadlessStartToStoredLevel" + it15,
       {"BM_DecodeTwoStoredPictures" + it15}},
      {"headless start to a stored level / program load + the decode", "BM_HeadlessStartToStoredLevel" + it15,
       {"BM_ProgramLoadOnly" + it15, "BM_DecodeTwoStoredPictures" + it15}},
  };
  for (int i = 0; i < kScreenCount; ++i) {
    std::string n = "/";
    n += std::to_string(i);
    rows.push_back({std::string("window start, ") + kScreens[i] + " / empty window + its decode",
                    "BM_WindowStartToFirstFrame" + n + it10,
                    {"BM_EmptyWindowFirstFrame" + it10, "BM_DecodeShownPictures" + n + it10}});
    rows.push_back({std::string("window start, ") + kScreens[i] + " / empty window",
                    "BM_WindowStartToFirstFrame" + n + it10, {"BM_EmptyWindowFirstFrame" + it10},
                    std::string(kScreens[i]) == "MainMenu" ? 2.0 : 0.0});
  }
  const int rc = RunWithPeers(argc, argv, rows);
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return rc;
}
