// One frame drawn by the software renderer at 1080x1920: a screen of 200 interface elements
// (panels, pictures, labels, fills) against an empty screen, reported as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/render/draw_context.h"
#include "platform/render/software_frame.h"
#include "platform/ui/ui.h"

namespace {

Engine* g_engine = nullptr;
GameObject* g_content = nullptr;

ImageData Picture(int w, int h, uint8_t seed) {
  ImageData img;
  img.width = w;
  img.height = h;
  img.rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 255 / w + seed);
      p[1] = uint8_t(y * 255 / h);
      p[2] = uint8_t(seed * 3);
      p[3] = (x + y) % 7 ? 255 : 128;
    }
  return img;
}

GameObject* Element(Transform* parent, float x, float y, float w, float h) {
  GameObject* go = GameObject::Create("E", parent);
  go->transform().SetPivot(Vector2(0, 0));
  go->transform().Place(Vector2(0, 0), Vector2(w, h), Vector2(x, y));
  return go;
}

void BuildScreen() {
  Log::SetConsoleEnabled(false);
  g_engine = new Engine();
  Screen::SetSize(1080, 1920);
  Ui::Install();
  GameObject* canvas = Ui::CreateCanvas("Canvas");
  g_content = Element(&canvas->transform(), 0, 0, 1080, 1920);
  Transform* root = &g_content->transform();

  SpritePtr backdrop = Sprite::FromImage(Picture(540, 960, 10), "backdrop");
  SpritePtr panel = Sprite::FromImage(Picture(96, 96, 40), "panel");
  for (float& b : panel->border) b = 24;
  SpritePtr icons[4] = {Sprite::FromImage(Picture(128, 128, 70), "a"), Sprite::FromImage(Picture(128, 128, 90), "b"),
                        Sprite::FromImage(Picture(128, 128, 110), "c"), Sprite::FromImage(Picture(64, 64, 130), "d")};

  int n = 0;
  Element(root, 0, 0, 1080, 1920)->AddComponent<Image>()->sprite = backdrop;
  ++n;
  for (int i = 0; i < 40; ++i, ++n) {  // panels
    auto* img = Element(root, float(40 + (i % 2) * 520), float(40 + (i / 2) * 92), 480, 84)->AddComponent<Image>();
    img->sprite = panel;
    img->type = Image::Type::Sliced;
  }
  for (int i = 0; i < 60; ++i, ++n)  // icons
    Element(root, float(60 + (i % 10) * 100), float(200 + (i / 10) * 260), 96, 96)->AddComponent<Image>()->sprite =
        icons[i % 4];
  for (int i = 0; i < 60; ++i, ++n) {  // labels
    auto* t = Element(root, float(50 + (i % 4) * 250), float(120 + (i / 4) * 118), 240, 60)->AddComponent<Text>();
    t->text = "Level " + std::to_string(i + 1);
    t->fontSize = 36;
    t->bold = i % 3 == 0;
  }
  for (int i = 0; i < 20; ++i, ++n)  // plain colour
    Element(root, float(20 + (i % 5) * 210), float(1500 + (i / 5) * 90), 200, 80)->AddComponent<Image>()->color =
        Color(0.2f, 0.5f, 0.9f, 0.7f);
  for (int i = 0; i < 19; ++i, ++n) {  // timers and bars
    auto* img = Element(root, float(20 + (i % 10) * 105), float(1850 - (i / 10) * 110), 100, 100)->AddComponent<Image>();
    img->sprite = icons[i % 4];
    img->type = Image::Type::Filled;
    img->fillMethod = i % 2 ? Image::FillMethod::Radial360 : Image::FillMethod::Horizontal;
    img->fillAmount = 0.3f + 0.03f * i;
  }
  if (n != 200) std::fprintf(stderr, "built %d elements\n", n);
  EventSystem::UpdateCanvases();
}

void DrawFrames(benchmark::State& state, bool content) {
  g_content->SetActive(content);
  EventSystem::UpdateCanvases();
  SoftwareFrame frame(1080, 1920);
  frame.DrawScreen();  // pictures and labels uploaded once, as a running window would
  for (auto _ : state) {
    frame.DrawScreen();
    benchmark::ClobberMemory();
  }
}

void BM_EmptyScreenFrame(benchmark::State& state) { DrawFrames(state, false); }
void BM_Screen200Frame(benchmark::State& state) { DrawFrames(state, true); }

// A screenshot: fresh renderer, every texture made anew, pixels read back.
void BM_Screen200Screenshot(benchmark::State& state) {
  g_content->SetActive(true);
  EventSystem::UpdateCanvases();
  for (auto _ : state) {
    SoftwareFrame frame(1080, 1920);
    frame.DrawScreen();
    ImageData img = frame.Read();
    benchmark::DoNotOptimize(img.rgba.data());
  }
}

BENCHMARK(BM_EmptyScreenFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen200Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screen200Screenshot)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BuildScreen();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double base = reporter.times["BM_EmptyScreenFrame"];
  if (base > 0) {
    for (const char* name : {"BM_Screen200Frame", "BM_Screen200Screenshot"})
      if (reporter.times.count(name))
        std::printf("%s / BM_EmptyScreenFrame = %.2f\n", name, reporter.times[name] / base);
  }
  benchmark::Shutdown();
  return 0;
}
