// One engine frame with the interface installed: an empty screen against screens with interface
// elements, each frame laid out (draw list) and hit tested once, as a frame with a tap would be.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "ratio_reporter.h"

namespace {

// Each benchmark function makes its own World outside the timed loop. The library may call a
// function several times with different iteration counts, so construction and teardown must be
// repeatable within one process.
struct World {
  // The interface is installed last, once the engine exists.
  World() {
    Log::SetConsoleEnabled(false);
    Screen::SetSize(1080, 1920);
    engine = std::make_unique<Engine>();
    Ui::Install();
  }
  ~World() {
    // Reverse of construction: the interface is uninstalled while the engine is still alive.
    Ui::Uninstall();
    engine.reset();
  }
  std::unique_ptr<Engine> engine;
};

// The position in r is relative to the parent, so nested boxes add up: Button1 at x 520 sits in a
// panel that is itself at x 40.
GameObject* Box(const std::string& name, GameObject* parent, Rect r) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().Place({0, 0}, r.size(), {r.x, r.y});
  return go;
}

// Rows of panels with two labelled buttons each: 200 elements.
void BuildMenu() {
  GameObject* canvas = Ui::CreateCanvas("Canvas", 0.5f, 0);
  for (int row = 0; row < 40; ++row) {
    // Rows are 46 apart and 44 high, leaving a gap of 2: row 0 starts at y 40, row 1 at 86.
    GameObject* panel = Box("Panel" + std::to_string(row), canvas, {40, 40.f + row * 46, 1000, 44});
    panel->AddComponent<Image>();
    for (int i = 0; i < 2; ++i) {
      GameObject* b = Box("Button" + std::to_string(i), panel, {20.f + i * 500, 2, 460, 40});
      b->AddComponent<Image>();
      b->AddComponent<Button>();
      GameObject* label = GameObject::Create("Label", b);
      label->transform().Stretch();
      label->AddComponent<Text>()->text = "Play";
    }
  }
}

// The level grid: 250 tiles in a masked scroll view, six elements each (1500).
void BuildGrid() {
  GameObject* canvas = Ui::CreateCanvas("Canvas", 0.5f, 0);
  GameObject* view = Box("Scroll View", canvas, {0, 200, 1080, 1500});
  view->AddComponent<Image>();
  view->AddComponent<RectMask2D>();
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = GameObject::Create("Content", view);
  content->transform().SetAnchors({0, 1}, {1, 1});
  content->transform().SetPivot({0.5f, 1});
  // 250 tiles at five per row make 50 rows of 220, so the content is 11000 high inside a view of
  // 1500.
  content->transform().SetSizeDelta({0, 50 * 220.f});
  scroll->content = &content->transform();
  for (int i = 0; i < 250; ++i) {
    // Integer division gives the row, and y falls as rows advance: tile 7 is column 2, row 1, at x
    // 240, y 10560. The last row lands exactly on y 0.
    GameObject* tile = Box(std::to_string(i), content, {40.f + (i % 5) * 200, 50 * 220.f - (i / 5 + 1) * 220, 180, 200});
    tile->AddComponent<Image>();
    tile->AddComponent<Button>();
    GameObject* number = GameObject::Create("Number", tile);
    number->transform().Stretch(0, 60, 0, 0);
    number->AddComponent<Text>()->text = std::to_string(i + 1);
    GameObject* lock = Box("Lock", tile, {60, 60, 60, 60});
    lock->AddComponent<Image>();
    for (int s = 0; s < 3; ++s) Box("Star" + std::to_string(s), tile, {20.f + s * 50, 10, 40, 40})->AddComponent<Image>();
  }
}

// The hit test is at the centre of the 1080 x 1920 screen. DoNotOptimize keeps the compiler from
// dropping the unused results.
void Frame(World& w) {
  w.engine->Tick(1.0 / 60);
  benchmark::DoNotOptimize(EventSystem::DrawList());
  benchmark::DoNotOptimize(EventSystem::RaycastAll({540, 960}));
}

// Ticks only; the gap to the laid-out variant is what the draw list and hit test cost with nothing
// on screen.
void BM_FrameEmptyScreen(benchmark::State& state) {
  World w;
  for (auto _ : state) w.engine->Tick(1.0 / 60);
}
BENCHMARK(BM_FrameEmptyScreen);

void BM_FrameEmptyScreenLaidOut(benchmark::State& state) {
  World w;
  for (auto _ : state) Frame(w);
}
BENCHMARK(BM_FrameEmptyScreenLaidOut);

void BM_Frame200Elements(benchmark::State& state) {
  World w;
  BuildMenu();
  // One untimed tick, so the first frame after building the elements is not measured.
  w.engine->Tick(1.0 / 60);
  for (auto _ : state) Frame(w);
}
BENCHMARK(BM_Frame200Elements);

void BM_Frame1500ElementGrid(benchmark::State& state) {
  World w;
  BuildGrid();
  w.engine->Tick(1.0 / 60);
  for (auto _ : state) Frame(w);
}
BENCHMARK(BM_Frame1500ElementGrid);

// The engine's own part of that frame (behaviour passes), without the draw list and hit test.
void BM_TickOnly1500ElementGrid(benchmark::State& state) {
  World w;
  BuildGrid();
  w.engine->Tick(1.0 / 60);
  for (auto _ : state) w.engine->Tick(1.0 / 60);
}
BENCHMARK(BM_TickOnly1500ElementGrid);

void BM_HitTest1500ElementGrid(benchmark::State& state) {
  World w;
  BuildGrid();
  // The only tick in this benchmark: the loop repeats the hit test on an interface that stays
  // unchanged.
  w.engine->Tick(1.0 / 60);
  for (auto _ : state) benchmark::DoNotOptimize(EventSystem::RaycastAll({540, 960}));
}
BENCHMARK(BM_HitTest1500ElementGrid);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
