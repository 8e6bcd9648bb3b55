// A frame of the level screen during play, against a frame of an empty screen in the same run:
// the engine's side (behaviours, routines, layout) with a hit test at a point of the picture, as
// a frame with a tap would have, and the same frame drawn by the software renderer at 1080x1920.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "content/batch_image_downloader.h"
#include "content/category_manager.h"
#include "gameplay/gameplay.h"
#include "gameplay/zoom_functionality.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/net/http_client.h"
#include "platform/render/software_frame.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "ratio_reporter.h"
#include "scenes/gameplay_screen.h"
#include "scenes/long_lived_objects.h"
#include "state/pref_keys.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The store of a run lives in a folder of its own, removed at the end.
class DataFolder {
 public:
  DataFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "twinpix_bench_XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    Paths::SetDataFolder(dir_);
  }
  ~DataFolder() {
    PlayerPrefs::Close();
    Paths::SetDataFolder("");
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

// A loopback port that takes connections and never answers: downloads from it stay in flight.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 64) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/";
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& url() const { return url_; }

 private:
  int fd_ = -1;
  std::string url_;
};

struct World {
  enum class Prefetch { Off, InFlight };
  // Empty: an engine with the interface installed and nothing loaded. Otherwise the game's
  // long-lived objects and level 0 of `category`, started and a few seconds into play. The
  // pictures of later levels are prefetched from a server that never answers, or not at all.
  explicit World(const char* category = nullptr, Prefetch prefetch = Prefetch::Off, const std::string& url = "") {
    Log::SetConsoleEnabled(false);
    Screen::SetSize(1080, 1920);
    Resources::SetRoot(TWINPIX_ASSET_DIR);
    Settings::ResetToDefaults();
    if (!url.empty()) Settings::Set("content.base_url", url);
    engine = std::make_unique<Engine>();
    Ui::Install();
    if (!category) return;
    // Notices already seen: the frame is one of play, not of a popup.
    for (const char* key : {PrefKeys::ADS_DISCLAIMER, PrefKeys::PreLevelShow, PrefKeys::RatedAlready})
      PlayerPrefs::SetInt(key, 1);
    PlayerPrefs::SetInt(PrefKeys::selectedLevel, 0);
    CategoryManager::currentCategory = category;
    RegisterGameplayScreen();
    SceneManager::SetFirstScreenHook(CreateLongLivedObjects);
    SceneManager::LoadScene(GameplayScreen::kName);
    engine->Tick(kFrame);
    if (prefetch == Prefetch::Off)
      for (GameObject* root : LoadedRootObjects())
        for (BatchImageDownloader* b : root->GetComponentsInChildren<BatchImageDownloader>(true)) Destroy(b);
    for (int i = 0; i < 180; ++i) engine->Tick(kFrame);
    if (prefetch == Prefetch::InFlight && HttpClient::Instance().Queued() < 100) return;
    Gameplay* g = Gameplay::instance.get();
    if (!g || !g->view() || !g->view()->GameHasStarted || g->IsGameOVer) return;
    // A point of the original picture that lies on no spot: the view's own hit test runs there too.
    Image* pic = g->view()->original;
    Rect r = pic->transform().WorldRect();
    for (float fy : {0.5f, 0.3f, 0.7f, 0.1f, 0.9f})
      for (float fx : {0.5f, 0.3f, 0.7f, 0.1f, 0.9f}) {
        Vector2 w{r.x + r.width * fx, r.y + r.height * fy};
        bool onSpot = false;
        for (GameObject* s : g->view()->Original_Hints) onSpot = onSpot || s->transform().WorldRect().Contains(w);
        if (!onSpot && !found) {
          point = EventSystem::WorldToScreen(Vector3(w));
          found = true;
        }
      }
    ready = found;
  }
  ~World() {
    HttpClient::Instance().Shutdown();
    Ui::Uninstall();
    engine.reset();
    InputQueue::Reset();
    CategoryManager::currentCategory = "Anime";
  }

  // Keeps the level in play however long the benchmark runs: the clock never runs out.
  void KeepPlaying() {
    if (Gameplay* g = Gameplay::instance.get(); g && g->TimeInSeconds < 60) g->TimeInSeconds = 170;
  }
  bool StillPlaying() const {
    Gameplay* g = Gameplay::instance.get();
    return g && !g->IsGameOVer && g->view() && g->view()->canInteract;
  }

  std::unique_ptr<Engine> engine;
  Vector2 point{540, 960};
  bool found = false;
  bool ready = false;
};

// The hit test the frame asks for: what lies under the pointer at a point of the picture.
bool HitsPicture(Vector2 point) {
  auto hits = EventSystem::RaycastAll(point);
  Gameplay* g = Gameplay::instance.get();
  return !hits.empty() && g && g->view() && hits.front().gameObject == g->view()->original->gameObject();
}

// ---------------------------------------------------------------- engine side

void BM_FrameEmptyScreen(benchmark::State& state) {
  DataFolder data;
  World w;
  for (auto _ : state) w.engine->Tick(kFrame);
}
BENCHMARK(BM_FrameEmptyScreen);

// The same empty frame with the hit test of a tap (nothing to hit).
void BM_FrameEmptyScreenHitTest(benchmark::State& state) {
  DataFolder data;
  World w;
  for (auto _ : state) {
    w.engine->Tick(kFrame);
    benchmark::DoNotOptimize(EventSystem::RaycastAll({540, 960}));
  }
}
BENCHMARK(BM_FrameEmptyScreenHitTest);

// The level screen in play: every behaviour's update, the timer and view routines, the canvas
// layout of the input pass.
void PlayUpdate(benchmark::State& state, const char* category) {
  DataFolder data;
  World w(category);
  if (!w.ready) return state.SkipWithError("level not in play");
  for (auto _ : state) {
    w.KeepPlaying();
    w.engine->Tick(kFrame);
  }
  if (!w.StillPlaying()) state.SkipWithError("level left play");
}

// The same frame with a hit test at a picture point, as a frame with a tap has.
void PlayFrame(benchmark::State& state, const char* category) {
  DataFolder data;
  World w(category);
  if (!w.ready) return state.SkipWithError("level not in play");
  bool hit = true;
  for (auto _ : state) {
    w.KeepPlaying();
    w.engine->Tick(kFrame);
    hit = HitsPicture(w.point) && hit;
  }
  if (!hit) state.SkipWithError("the hit test missed the picture");
  if (!w.StillPlaying()) state.SkipWithError("level left play");
}

// The first minutes of a run: the pictures of every later level are asked for at once, and their
// downloads wait in the image source (one routine each) while the player plays.
void BM_PlayFramePrefetching(benchmark::State& state) {
  DataFolder data;
  SilentServer server;
  if (server.url().empty()) return state.SkipWithError("no loopback port");
  World w("Anime", World::Prefetch::InFlight, server.url());
  if (!w.ready) return state.SkipWithError("prefetch not in flight");
  state.counters["queued"] = HttpClient::Instance().Queued();
  for (auto _ : state) {
    w.KeepPlaying();
    w.engine->Tick(kFrame);
    benchmark::DoNotOptimize(HitsPicture(w.point));
  }
  if (HttpClient::Instance().Queued() < 100) state.SkipWithError("prefetch ended during the run");
}

void BM_PlayUpdateAnime(benchmark::State& s) { PlayUpdate(s, "Anime"); }
void BM_PlayFrameAnime(benchmark::State& s) { PlayFrame(s, "Anime"); }
void BM_PlayFrameLifestyle(benchmark::State& s) { PlayFrame(s, "Lifestyle"); }
BENCHMARK(BM_PlayUpdateAnime);
BENCHMARK(BM_PlayFrameAnime);
BENCHMARK(BM_PlayFrameLifestyle);
BENCHMARK(BM_PlayFramePrefetching);

// ---------------------------------------------------------------- drawn

// The frame as the window shows it: the engine's tick, then the draw list drawn by the software
// renderer into a 1080x1920 frame. Pictures and labels are uploaded before the timed loop, as a
// running window would have them.
void Drawn(benchmark::State& state, const char* category) {
  DataFolder data;
  World w(category);
  if (category && !w.ready) return state.SkipWithError("level not in play");
  SoftwareFrame frame(1080, 1920);
  if (!frame.ok()) return state.SkipWithError("no software renderer");
  frame.DrawScreen();
  for (auto _ : state) {
    w.KeepPlaying();
    w.engine->Tick(kFrame);
    frame.DrawScreen();
    benchmark::ClobberMemory();
  }
  if (category && !w.StillPlaying()) state.SkipWithError("level left play");
}

void BM_DrawnEmptyScreen(benchmark::State& s) { Drawn(s, nullptr); }
void BM_DrawnPlayFrameAnime(benchmark::State& s) { Drawn(s, "Anime"); }
void BM_DrawnPlayFrameLifestyle(benchmark::State& s) { Drawn(s, "Lifestyle"); }
BENCHMARK(BM_DrawnEmptyScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawnPlayFrameAnime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawnPlayFrameLifestyle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {.frameBudget = true, .drawnBase = "BM_DrawnEmptyScreen"});
}
