/*
 * Gives the gameplay tests a complete level screen without a window: a seeded engine, a fixed
 * clock, stored preferences and the long-lived managers the screen talks to. A test opens a level,
 * queues mouse input at screen positions worked out from the objects, and advances time by ticking
 * the engine. Nothing moves between ticks, so waiting means calling Run. The level is reached
 * through its global instance, which is null until a level has started.
 */
#pragma once
// A headless level screen on a fake clock, driven through the input queue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ads/ads_manager.h"
#include "backend/firebase_events_manager.h"
#include "content/category_manager.h"
#include "gameplay/gameplay.h"
#include "gameplay/level_templates.h"
#include "gameplay/text_witer.h"
#include "gameplay/zoom_functionality.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/device/device.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "scenes/gameplay_screen.h"
#include "social/player_data_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace gameplay_test {

// Length of one simulated frame in seconds; a tap spans two of them.
inline constexpr double kFrame = 1.0 / 30;

// Base of the level tests. SetUp and TearDown can also be called in pairs inside a test to start
// again with a new engine.
class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    // Preferences and settings still open from earlier are dropped before the data folder changes,
    // so this test reads and writes its own folder.
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
    Paths::SetDataFolder(std::string(TWINPIX_BINARY_DIR) + "/test-data/gameplay");
    Resources::SetRoot(TWINPIX_ASSET_DIR);
    LevelTemplates::Clear();
    Audio::ClearPlayed();
    Device::ClearRecords();
    // A fixed seed makes random choices repeat from run to run.
    Random::Seed(7);
    engine = std::make_unique<Engine>();
    Ui::Install();
    Screen::SetSize(1080, 1920);
    // A Tuesday: the Monday score reset of a win must not interfere.
    Clock::TimePoint tuesday;
    Clock::ParseIso8601("2026-12-22T12:00:00Z", tuesday);
    Clock::Set(tuesday);
    // Notices already seen, everything switched on.
    PlayerPrefs::SetInt(PrefKeys::ADS_DISCLAIMER, 1);
    PlayerPrefs::SetInt(PrefKeys::PreLevelShow, 1);
    PlayerPrefs::SetInt(PrefKeys::RatedAlready, 1);
    PlayerPrefs::SetInt(PrefKeys::Sound, 1);
    PlayerPrefs::SetInt(PrefKeys::Music, 1);
    PlayerPrefs::SetInt(PrefKeys::Vib, 1);
    RegisterGameplayScreen();
    CreateKeepers();
  }

  void TearDown() override {
    // The engine goes first, while the fake clock, preferences and folder its objects may use are
    // still in place.
    engine.reset();
    Clock::UseSystemClock();
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
    Analytics::Flush();
    // The category is static and outlives the engine, so a test that changed it would affect the
    // next one.
    CategoryManager::currentCategory = "Anime";
    Paths::SetDataFolder("");
  }

  // The long-lived objects the level screen talks to (no backend manager: not logged in).
  void CreateKeepers() {
    GameObject* sm = GameObject::Create("Sound_Manager");
    auto* fx = sm->AddComponent<AudioSource>();
    auto* s = sm->AddComponent<Sound_Manager>();
    s->EffectsSource = fx;
    // The folder is not part of the name recorded on playing: the clip from "sounds/hint" is
    // counted by Played("hint").
    s->buttonClick = Resources::LoadClip("sounds/click");
    s->lifelost = Resources::LoadClip("sounds/lifelost");
    s->spotFound = Resources::LoadClip("sounds/found");
    s->HintUse = Resources::LoadClip("sounds/hint");
    s->LevelWin = Resources::LoadClip("sounds/win");
    s->LevelLose = Resources::LoadClip("sounds/lose");
    GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
    GameObject::Create("CategoryManager")->AddComponent<CategoryManager>();
    GameObject::Create("FirebaseEventsManager")->AddComponent<FirebaseEventsManager>();
    GameObject::Create("PlayerDataManager")->AddComponent<PlayerDataManager>();
  }

  // A simulated ad network answering fast, with or without ads to give.
  void CreateAds(bool filled = true) {
    // The settings are in place before the manager is created, so its first ad request already
    // follows them.
    Settings::Set("ads.sim.load_delay_s", "0.1");
    Settings::Set("ads.sim.ad_length_s", "1");
    Settings::Set("ads.sim.fill_rate", filled ? "1" : "0");
    GameObject::Create("AdsManager")->AddComponent<AdsManager>();
    // Well past the 0.1 s load delay, so an ad is ready on return when the network has any.
    Run(0.5);
  }

  // Opens a level and lets it start (the timer's first second included).
  void Open(const std::string& category, int level, double settle = 1.1) {
    // Category and level are chosen before the scene is requested; the tick after the request
    // brings it up.
    CategoryManager::currentCategory = category;
    PlayerPrefs::SetInt(PrefKeys::selectedLevel, level);
    SceneManager::LoadScene("Gameplay");
    Tick();
    Run(settle);
  }

  void Tick(double dt = kFrame) { engine->Tick(dt); }
  void Run(double seconds, double dt = kFrame) {
    // Runs whole frames, rounding up: 0.3 s is 9 ticks and 2.05 s is 62. The small tolerance stops
    // rounding errors in t from adding a tick, and zero or negative seconds run none.
    for (double t = 0; t < seconds - 1e-9; t += dt) engine->Tick(dt);
  }

  Gameplay* G() const { return Gameplay::instance.get(); }
  ZoomFunctionality* View() const { return G() ? G()->view() : nullptr; }

  static Vector2 ScreenOf(GameObject* go) {
    return EventSystem::WorldToScreen(Vector3(go->transform().WorldRect().center()));
  }
  // The same index on both pictures names the two halves of one difference. A level must be
  // running and the index in range; neither is checked.
  static GameObject* Spot(bool original, int i) {
    auto* v = ZoomFunctionality::insatnce.get();
    return original ? v->Original_Hints[i] : v->Copy_Hints[i];
  }

  // Press and release fall in separate ticks, about 0.07 s together, which stays below the 0.25 s
  // that turns a press into a drag.
  void TapAt(Vector2 screen) {
    InputQueue::MouseDown(screen);
    Tick();
    InputQueue::MouseUp(screen);
    Tick();
  }
  void Tap(GameObject* go) { TapAt(ScreenOf(go)); }
  // Taps a spot of the given picture; waits out its switch-off.
  void FindSpot(int i, bool original = true) {
    Tap(Spot(original, i));
    Run(0.3);
  }
  // A point on the original picture that lies on no spot.
  Vector2 EmptyPointOnPicture() const {
    // Tries a 9 by 9 grid at tenths of the picture's width and height, leaving out its edges, and
    // returns the first point outside the original's spots. It uses the current zoom and position,
    // so a point kept from before a zoom may no longer fit. If none is free, the test is marked
    // failed and a zero point is returned.
    auto* v = View();
    Rect pic = v->original->transform().WorldRect();
    for (int gy = 1; gy < 10; ++gy)
      for (int gx = 1; gx < 10; ++gx) {
        Vector2 w{pic.x + pic.width * gx / 10, pic.y + pic.height * gy / 10};
        bool onSpot = false;
        for (GameObject* s : v->Original_Hints) onSpot = onSpot || s->transform().WorldRect().Contains(w);
        if (!onSpot) return EventSystem::WorldToScreen(Vector3(w));
      }
    ADD_FAILURE() << "no empty point";
    return {};
  }

  // An object of the level screen by path below its root ("allCanvas/TopBar/TimerBox").
  static GameObject* Find(const std::string& path) {
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects())
      if (root->name() == "Gameplay") {
        Transform* t = root->transform().Find(path);
        return t ? t->gameObject() : nullptr;
      }
    return nullptr;
  }
  // Any loaded object with this name (depth first).
  static GameObject* FindNamed(const std::string& name) {
    // Objects waiting to be destroyed do not match, so a marker or ad that has removed itself
    // counts as gone.
    std::function<GameObject*(GameObject*)> walk = [&](GameObject* g) -> GameObject* {
      if (g->name() == name && !g->destroyPending()) return g;
      for (auto& c : g->children())
        if (GameObject* f = walk(c.get())) return f;
      return nullptr;
    };
    for (GameObject* r : LoadedRootObjects())
      if (GameObject* f = walk(r)) return f;
    return nullptr;
  }
  static bool Shown(const std::string& path) {
    GameObject* go = Find(path);
    return go && go->activeInHierarchy();
  }
  // Taps the centre of the object through the input queue instead of calling its handler. A
  // missing path ends this helper but not the test that called it.
  void Press(const std::string& path) {
    GameObject* go = Find(path);
    ASSERT_NE(go, nullptr) << path;
    Tap(go);
  }

  // How often a clip was started since the test began.
  static int Played(const std::string& clip) {
    // Counts from the list that SetUp clears.
    int n = 0;
    for (const auto& p : Audio::played()) n += p.clip == clip ? 1 : 0;
    return n;
  }

  // Looks at each icon's own switch, so the count holds even while the whole canvas is hidden for
  // an ad. Needs a running level.
  static int LivesShown() {
    int n = 0;
    for (Image* img : Gameplay::instance->lifeImage) n += img->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace gameplay_test
