/*
 * Holds the state of the running engine (clocks, screens, object queues, routines and delayed
 * calls) and declares the steps that work on it. Activation and destruction walk object trees,
 * while the frame phases work through what those walks and the behaviours have queued. The object
 * queues keep weak pointers, so waiting in one does not keep an object alive. The static lifecycle
 * methods reach the state through g, so an engine must exist when they use it.
 */
#pragma once
// Internal state of the engine; included by the engine's own sources only.
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/engine.h"

class EngineCore {
 public:
  struct RoutineEntry {
    Coroutine::Handle h;
    std::weak_ptr<Object> owner;
    // Compared by address to find a behaviour's entries; the weak owner is what can tell whether
    // it still lives.
    Behaviour* ownerRaw = nullptr;
    uint64_t id = 0;
    // While set, a stop request only sets stopped, since destroying a coroutine that is not
    // suspended is undefined.
    bool running = false;
    bool stopped = false;
    // The handle has been destroyed and must not be used again, though the entry may still be
    // listed.
    bool dead = false;
  };
  struct InvokeEntry {
    std::weak_ptr<Object> owner;
    Behaviour* ownerRaw = nullptr;
    std::string name;
    // A point in game time, not a remaining delay.
    double fireAt = 0;
    // Behaviour::Invoke passes -1 here to ask for a single call.
    double rate = -1;
    uint64_t seq = 0;
    bool cancelled = false;
  };
  struct SceneReg {
    int index;
    SceneBuilder builder;
  };
  struct DelayedDestroy {
    std::weak_ptr<Object> obj;
    double at;
  };

  EngineConfig config;
  // Time.
  double gameTime = 0, realTime = 0;
  float delta = 0, unscaledDelta = 0, timeScale = 1;
  long frameCount = 0;
  double fixedAccum = 0;
  bool inFixed = false;
  bool gamePaused = false;
  // Screens.
  std::vector<std::unique_ptr<Scene>> scenes;  // [0] survivors, then the active screen
  Scene* active = nullptr;
  Scene* persistent = nullptr;
  Scene* building = nullptr;
  std::map<std::string, SceneReg> registry;
  std::function<void()> firstScreenHook;
  bool firstScreenDone = false;
  std::optional<std::string> pendingLoad;
  std::vector<std::shared_ptr<AsyncOperation>> asyncOps;
  std::string lastRequested;
  // Lifecycle.
  int buildDepth = 0;
  // Behaviours whose Awake waits until the outermost BuildScope closes.
  std::vector<std::weak_ptr<Object>> pendingAwake;
  std::vector<std::weak_ptr<Object>> pendingStart;
  std::vector<std::weak_ptr<Object>> destroyQueue;
  std::vector<DelayedDestroy> delayedDestroys;
  std::vector<std::shared_ptr<RoutineEntry>> routines;
  uint64_t nextRoutineId = 1;
  std::vector<InvokeEntry> invokes;
  uint64_t invokeSeq = 1;
  std::vector<EngineSystem*> systems;
  bool quitRequested = false;
  bool shutdownDone = false;
  bool foreground = true;
  size_t lastBehaviourCount = 64;

  static EngineCore* g;

  // Object lifecycle.
  static void AwakeAndEnable(Behaviour* b);
  static void ActivateTree(GameObject* go);
  static void DeactivateTree(GameObject* go);
  static void DestroyTree(GameObject* go);
  static void DestroyComponentNow(Component* c);
  static void DetachObject(GameObject* go);
  static void FlushPendingAwake();
  static void StopRoutinesOf(Behaviour* b);
  static void CancelInvokesOf(Behaviour* b);
  // Keeps a failing handler from cutting short the walk that called it. Only std::exception and
  // types derived from it are caught.
  template <class F>
  static void Safe(const char* what, Behaviour* b, F&& fn) {
    try {
      fn();
    } catch (const std::exception& ex) {
      LogFailure(what, b, ex.what());
    }
  }
  static void LogFailure(const char* what, Behaviour* b, const char* message);
  static Behaviour* AsBehaviour(Component* c) { return c->asBehaviour_; }
  static uint8_t FrameHooks(const Behaviour* b) { return b->frameHooks_; }

  // Frame phases.
  void RunStarts();
  void ResumeRoutines(WaitKind kind);
  void RunInvokes();
  void ProcessDestroys();
  void ProcessLoads();
  void ActivateScene(const std::string& name);
  // frameHooksOnly: just those with a FixedUpdate, Update or LateUpdate of their own.
  std::vector<Behaviour*> AllBehaviours(bool activeOnly, bool frameHooksOnly = false) const;
  void Resume(const std::shared_ptr<RoutineEntry>& e);
};

// The running engine's state, for the engine's own sources.
inline EngineCore& E() {
  if (!EngineCore::g) throw std::logic_error("no Engine");
  return *EngineCore::g;
}
