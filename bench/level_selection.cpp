// Opening the level grid: building "LevelSelection" with its 250 tiles and laying it out, as a
// ratio to one frame of an empty screen; and a frame of the open grid, still and scrolling.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "content/category_manager.h"
#include "content/select_level.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/resources/resources.h"
#include "platform/storage/prefs.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "ratio_reporter.h"
#include "scenes/level_selection_screen.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace {

struct World {
  explicit World(bool grid) {
    Log::SetConsoleEnabled(false);
    Screen::SetSize(1080, 1920);
    Resources::SetRoot(TWINPIX_ASSET_DIR);
    engine = std::make_unique<Engine>();
    Ui::Install();
    if (!grid) return;
    RegisterLevelSelectionScreen();
    GameObject::Create("Sound_Manager")->AddComponent<Sound_Manager>();
    GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
    GameObject::Create("CategoryManager")->AddComponent<CategoryManager>();
    // A player some way in: a mix of all three looks.
    for (int i = 0; i < 60; ++i) PlayerPrefs::SetInt(PrefKeys::LvlSolved("Anime", i), 2);
  }
  ~World() {
    Ui::Uninstall();
    engine.reset();
    InputQueue::Reset();
  }
  void Open() {
    SceneManager::LoadScene(LevelSelectionScreen::kName);
    engine->Tick(1.0 / 60);
  }
  std::unique_ptr<Engine> engine;
};

void BM_FrameEmptyScreen(benchmark::State& state) {
  World w(false);
  for (auto _ : state) w.engine->Tick(1.0 / 60);
}
BENCHMARK(BM_FrameEmptyScreen);

// The frame in which the grid opens: the old screen goes, the new one is built, its 250 tiles
// made and evaluated, then laid out for drawing and hit testing.
void BM_OpenLevelSelection(benchmark::State& state) {
  World w(true);
  w.Open();
  for (auto _ : state) {
    w.Open();
    benchmark::DoNotOptimize(EventSystem::DrawList());
  }
  if (!Select_Level::instance || Select_Level::instance->TotalCount != 250) state.SkipWithError("grid not built");
}
BENCHMARK(BM_OpenLevelSelection)->Unit(benchmark::kMicrosecond);

// A frame of the open grid: drawn and hit tested once, as a frame with a tap would be.
void BM_FrameLevelSelection(benchmark::State& state) {
  World w(true);
  w.Open();
  for (auto _ : state) {
    w.engine->Tick(1.0 / 60);
    benchmark::DoNotOptimize(EventSystem::DrawList());
    benchmark::DoNotOptimize(EventSystem::RaycastAll({540, 960}));
  }
}
BENCHMARK(BM_FrameLevelSelection)->Unit(benchmark::kMicrosecond);

// A frame while the wheel scrolls the grid, back and forth over its whole length.
void BM_FrameLevelSelectionScrolling(benchmark::State& state) {
  World w(true);
  w.Open();
  int frame = 0;
  for (auto _ : state) {
    InputQueue::MouseMove({540, 960});
    InputQueue::Wheel((frame++ / 60) % 2 == 0 ? -2.f : 2.f);
    w.engine->Tick(1.0 / 60);
    benchmark::DoNotOptimize(EventSystem::DrawList());
  }
}
BENCHMARK(BM_FrameLevelSelectionScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, {.frameBudget = true, .drawnBase = ""}); }
