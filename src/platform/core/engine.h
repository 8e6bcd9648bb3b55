#pragma once
// The frame loop, time, screens, the application's lifecycle and the engine's services.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"

// Game time (scaled), real time and frame time. Read on the main thread.
class Time {
 public:
  static float deltaTime();          // game seconds of this frame (fixedDeltaTime inside FixedUpdate)
  static float unscaledDeltaTime();  // real seconds of this frame
  static float time();               // game seconds since the first frame
  static double timeAsDouble();
  static float unscaledTime();       // real seconds since the first frame
  static float realtimeSinceStartup();
  static float fixedDeltaTime();     // 0.02
  static float timeScale();
  static void SetTimeScale(float s);
  static long frameCount();
};

// Calendar date and time of day, from one source that tests and --now can set.
class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint Now();  // UTC
  // Fixes "now" at t; from then on it advances with the engine's real time.
  static void Set(TimePoint t);
  static void UseSystemClock();
  // "2026-12-21T10:00:00Z", "2026-12-21T10:00:00", "2026-12-21 10:00:00" or "2026-12-21".
  static bool ParseIso8601(const std::string& text, TimePoint& out);
  static std::string FormatIso8601(TimePoint t);
  static std::string FormatDate(TimePoint t);  // "yyyy-MM-dd"
  static int DayOfWeek(TimePoint t);           // 0 = Sunday ... 6 = Saturday, UTC
  static int LocalDayOfWeek(TimePoint t);      // the device's local date
};

// One seedable source for every random number of the game.
class Random {
 public:
  static void Seed(uint64_t seed);
  static int Range(int minInclusive, int maxExclusive);  // min when the range is empty
  static float Range(float minInclusive, float maxInclusive);
  static float value();  // [0, 1]
  static std::mt19937_64& Engine();
};

enum class AppState { Foreground, Background };
const char* AppStateName(AppState s);

class Application {
 public:
  // Ends the run after this frame: quit handlers, then the preference store is saved.
  static void Quit();
  static bool isQuitting();
  static bool isFocused();
  // Raised on the main thread when the app leaves or returns to the foreground.
  static EventT<AppState>& appStateChanged();
};

// A screen: its objects and its place in the build order.
class Scene {
 public:
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }
  const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend class EngineCore;
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend class Engine;
  friend std::vector<GameObject*> LoadedRootObjects();
  std::string name_;
  int buildIndex_ = -1;
  bool loaded_ = false;
  std::vector<std::shared_ptr<GameObject>> roots_;
};

// Background load of a screen. progress stops at 0.9 while activation is held.
class AsyncOperation {
 public:
  float progress = 0;
  bool isDone = false;
  bool allowSceneActivation = true;

 private:
  friend class EngineCore;
  friend class SceneManager;
  std::string scene_;
};

using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
 public:
  static void Register(const std::string& name, int buildIndex, SceneBuilder builder);
  static void ClearRegistry();
  static bool IsRegistered(const std::string& name);
  // Runs once, before the builder of the run's first screen (the long-lived objects).
  static void SetFirstScreenHook(std::function<void()> hook);
  // The screen changes at the end of this frame. Unknown names log an error and change nothing.
  static void LoadScene(const std::string& name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static Scene& GetActiveScene();
  // The last name (or index as text) asked for, registered or not; for tests.
  static const std::string& lastRequested();
  // Moves a root object into the survivors' screen.
  static void DontDestroyOnLoad(GameObject* obj);
  // The survivors' screen first, then the active one; empty without an engine.
  static std::span<const std::unique_ptr<Scene>> LoadedScenes();
};

// Hooks for the input and render systems, run at their place in the frame.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnInput() {}
  virtual void OnRender() {}
  virtual void OnScreenLoaded(Scene&) {}
};

struct EngineConfig {
  double fixedDeltaTime = 0.02;
  int maxFixedStepsPerFrame = 8;
};

// The engine: one per process at a time (tests make a fresh one per case).
class Engine {
 public:
  explicit Engine(EngineConfig cfg = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  static Engine& Current();
  static bool Exists();

  // One frame of `realDt` real seconds.
  void Tick(double realDt);
  // Builds the screen a LoadScene asked for now rather than at the end of the next frame (the
  // run's first screen, so its first frame is not an empty one).
  void LoadPendingScreen();
  // Runs Tick(dt) n times.
  void Run(int frames, double dt = 1.0 / 60);
  // Runs frames of dt until the predicate holds or maxSeconds of real time have passed.
  bool RunUntil(const std::function<bool()>& pred, double maxSeconds, double dt = 1.0 / 60);

  void AddSystem(EngineSystem* s);
  void RemoveSystem(EngineSystem* s);
  bool HasSystem(const EngineSystem* s) const;

  // The app leaves (false) or returns to (true) the foreground.
  void SetForeground(bool foreground);
  // A full-screen ad asks the app to pause: game time stands still while it shows.
  void SetGamePaused(bool paused);
  bool gamePaused() const;

  // Quit handlers, then the shutdown hooks (the preference store's save). Runs once;
  // Application::Quit asks for it at frame end.
  void Shutdown();
  // Process-wide and kept across engines: services below the game (the preference store) that
  // want a last save when a run ends register here, so the engine needs to know none of them.
  static void AddShutdownHook(std::function<void()> hook);
  bool quitRequested() const;

  // Destroys every loaded object (screens and survivors), without quit handlers.
  void UnloadAll();
};
