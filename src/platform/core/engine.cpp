#include "platform/core/engine.h"

#include <algorithm>

#include "platform/core/engine_core.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

EngineCore* EngineCore::g = nullptr;

namespace {
Engine* g_engine = nullptr;

std::vector<std::function<void()>>& ShutdownHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

void Engine::AddShutdownHook(std::function<void()> hook) { ShutdownHooks().push_back(std::move(hook)); }

// ---------------------------------------------------------------- Application

const char* AppStateName(AppState s) { return s == AppState::Foreground ? "Foreground" : "Background"; }

void Application::Quit() { E().quitRequested = true; }
bool Application::isQuitting() { return EngineCore::g && (EngineCore::g->quitRequested || EngineCore::g->shutdownDone); }
bool Application::isFocused() { return EngineCore::g && EngineCore::g->foreground; }
EventT<AppState>& Application::appStateChanged() {
  static EventT<AppState> ev;
  return ev;
}

// ---------------------------------------------------------------- frame phases

namespace {
void CollectBehaviours(GameObject* go, bool activeOnly, bool frameHooksOnly, std::vector<Behaviour*>& out) {
  if (go->destroyPending()) return;
  if (activeOnly && !go->activeSelf()) return;
  for (auto& c : go->components())
    if (Behaviour* b = EngineCore::AsBehaviour(c.get()))
      if (!b->destroyPending() && (!frameHooksOnly || EngineCore::FrameHooks(b) != 0)) out.push_back(b);
  for (auto& ch : go->children()) CollectBehaviours(ch.get(), activeOnly, frameHooksOnly, out);
}
}  // namespace

std::vector<Behaviour*> EngineCore::AllBehaviours(bool activeOnly, bool frameHooksOnly) const {
  std::vector<Behaviour*> out;
  out.reserve(lastBehaviourCount);
  for (auto& s : scenes)
    for (auto& r : s->roots_) CollectBehaviours(r.get(), activeOnly, frameHooksOnly, out);
  return out;
}

void EngineCore::Resume(const std::shared_ptr<RoutineEntry>& e) {
  if (e->dead) return;
  e->running = true;
  e->h.promise().wait = {};
  e->h.resume();
  e->running = false;
  auto& p = e->h.promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& ex) {
      Log::Error(std::string("Routine of ") + (e->ownerRaw ? e->ownerRaw->typeName() : "?") + " failed: " + ex.what());
    } catch (...) {
      Log::Error("Routine failed");
    }
    p.error = nullptr;
    e->stopped = true;
  }
  if (e->h.done() || e->stopped) {
    e->h.destroy();
    e->dead = true;
  }
}

void EngineCore::ResumeRoutines(WaitKind kind) {
  // Called several times a frame over every waiting routine (hundreds while pictures download):
  // no reference counting for the routines that stay asleep. Owners live on this thread, so a
  // weak reference that has not expired leaves ownerRaw valid for the check.
  size_t n = routines.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = routines[i].get();
    if (e->dead) continue;
    if (e->owner.expired() || e->ownerRaw->destroyed()) {
      e->h.destroy();
      e->dead = true;
      continue;
    }
    WaitState& w = e->h.promise().wait;
    if (w.kind != kind) continue;
    bool ready = false;
    switch (kind) {
      case WaitKind::GameTime: ready = gameTime >= w.until - 1e-9; break;
      case WaitKind::RealTime: ready = realTime >= w.until - 1e-9; break;
      case WaitKind::NextFrame: ready = frameCount >= w.readyFrame; break;
      case WaitKind::Until: ready = w.pred && w.pred(); break;
      case WaitKind::EndOfFrame:
      case WaitKind::FixedStep: ready = true; break;
      case WaitKind::None: ready = true; break;
    }
    if (!ready) continue;
    // A routine that runs holds its entry and its owner, as before.
    auto keep = routines[i];
    auto owner = e->owner.lock();
    Resume(keep);
  }
}

void EngineCore::RunStarts() {
  for (int guard = 0; guard < 16 && !pendingStart.empty(); ++guard) {
    auto batch = std::move(pendingStart);
    pendingStart.clear();
    for (auto& w : batch) {
      auto s = w.lock();
      if (!s) continue;
      auto* b = static_cast<Behaviour*>(static_cast<Component*>(s.get()));
      if (b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      Safe("Start", b, [b] { b->Start(); });
    }
  }
}

void EngineCore::RunInvokes() {
  // Fire what is due, in time order; calls scheduled while firing wait for their own time.
  while (true) {
    InvokeEntry* next = nullptr;
    for (auto& i : invokes)
      if (!i.cancelled && i.fireAt <= gameTime + 1e-9 && (!next || i.fireAt < next->fireAt || (i.fireAt == next->fireAt && i.seq < next->seq)))
        next = &i;
    if (!next) break;
    auto owner = next->owner.lock();
    Behaviour* b = next->ownerRaw;
    std::string name = next->name;
    if (next->rate > 0) next->fireAt += next->rate;
    else next->cancelled = true;
    if (!owner || owner->destroyed()) continue;
    Safe("Invoke", b, [b, &name] { b->CallHandler(name); });
  }
  std::erase_if(invokes, [](const InvokeEntry& i) { return i.cancelled; });
}

void EngineCore::ProcessDestroys() {
  for (auto& d : delayedDestroys) {
    if (d.at <= gameTime + 1e-9) {
      if (auto s = d.obj.lock()) {
        if (!s->destroyPending()) {
          s->destroyPending_ = true;
          destroyQueue.push_back(s);
        }
      }
      d.at = -1;
    }
  }
  std::erase_if(delayedDestroys, [](const DelayedDestroy& d) { return d.at < 0; });
  while (!destroyQueue.empty()) {
    auto batch = std::move(destroyQueue);
    destroyQueue.clear();
    for (auto& w : batch) {
      auto s = w.lock();
      if (!s || s->destroyed()) continue;
      if (auto* go = dynamic_cast<GameObject*>(s.get())) {
        DestroyTree(go);
        DetachObject(go);
      } else if (auto* c = dynamic_cast<Component*>(s.get())) {
        DestroyComponentNow(c);
        if (c->owner_) std::erase_if(c->owner_->components_, [c](const std::shared_ptr<Component>& p) { return p.get() == c; });
      }
    }
  }
  std::erase_if(routines, [](const std::shared_ptr<RoutineEntry>& r) { return r->dead; });
}

// ---------------------------------------------------------------- Engine

Engine::Engine(EngineConfig cfg) {
  if (EngineCore::g) throw std::logic_error("an Engine already exists");
  auto* core = new EngineCore();
  core->config = cfg;
  auto persistent = std::make_unique<Scene>();
  persistent->name_ = "DontDestroyOnLoad";
  persistent->loaded_ = true;
  core->persistent = persistent.get();
  core->scenes.push_back(std::move(persistent));
  auto untitled = std::make_unique<Scene>();
  untitled->name_ = "";
  untitled->loaded_ = true;
  core->active = untitled.get();
  core->scenes.push_back(std::move(untitled));
  EngineCore::g = core;
  g_engine = this;
}

Engine::~Engine() {
  UnloadAll();
  for (auto& r : EngineCore::g->routines)
    if (!r->dead) r->h.destroy();
  delete EngineCore::g;
  EngineCore::g = nullptr;
  g_engine = nullptr;
  MainThreadQueue::Drain();  // nothing posted for this engine may run in the next one
}

Engine& Engine::Current() {
  if (!g_engine) throw std::logic_error("no Engine");
  return *g_engine;
}

bool Engine::Exists() { return EngineCore::g != nullptr; }

void Engine::AddSystem(EngineSystem* s) { E().systems.push_back(s); }
void Engine::RemoveSystem(EngineSystem* s) { std::erase(E().systems, s); }
bool Engine::HasSystem(const EngineSystem* s) const {
  const auto& systems = E().systems;
  return std::find(systems.begin(), systems.end(), s) != systems.end();
}

void Engine::Tick(double realDt) {
  auto& e = E();
  if (e.shutdownDone) return;
  e.frameCount++;
  e.unscaledDelta = static_cast<float>(realDt);
  e.realTime += realDt;
  double gameDt = e.gamePaused ? 0 : std::min(realDt, 1.0 / 3) * e.timeScale;
  e.delta = static_cast<float>(gameDt);
  e.gameTime += gameDt;

  MainThreadQueue::Drain();
  for (auto* s : std::vector<EngineSystem*>(e.systems)) s->OnInput();
  e.RunStarts();

  // One walk of the tree per frame; objects made during the frame start next frame anyway.
  // Only behaviours with a frame hook of their own: most (images, texts, buttons) have none, and
  // checking that each is active costs a walk up its parents.
  std::vector<Behaviour*> live = e.AllBehaviours(true, true);
  e.lastBehaviourCount = live.size();
  auto runAll = [&live](const char* what, void (Behaviour::*hook)(), uint8_t bit) {
    for (Behaviour* b : live)
      if ((b->frameHooks_ & bit) && b->started_ && b->isActiveAndEnabled())
        EngineCore::Safe(what, b, [b, hook] { (b->*hook)(); });
  };
  e.fixedAccum += gameDt;
  int steps = 0;
  while (e.fixedAccum >= e.config.fixedDeltaTime - 1e-9 && steps < e.config.maxFixedStepsPerFrame) {
    e.fixedAccum -= e.config.fixedDeltaTime;
    ++steps;
    e.inFixed = true;
    runAll("FixedUpdate", &Behaviour::FixedUpdate, object_detail::kFixedUpdate);
    e.inFixed = false;
    e.ResumeRoutines(WaitKind::FixedStep);
  }
  if (steps == e.config.maxFixedStepsPerFrame) e.fixedAccum = std::min(e.fixedAccum, e.config.fixedDeltaTime);

  runAll("Update", &Behaviour::Update, object_detail::kUpdate);
  e.ResumeRoutines(WaitKind::NextFrame);
  e.ResumeRoutines(WaitKind::GameTime);
  e.ResumeRoutines(WaitKind::RealTime);
  e.ResumeRoutines(WaitKind::Until);
  e.RunInvokes();
  runAll("LateUpdate", &Behaviour::LateUpdate, object_detail::kLateUpdate);

  for (auto* s : std::vector<EngineSystem*>(e.systems)) s->OnRender();
  e.ResumeRoutines(WaitKind::EndOfFrame);
  e.ProcessDestroys();
  e.ProcessLoads();
  if (e.quitRequested) Shutdown();
}

void Engine::LoadPendingScreen() {
  auto& e = E();
  if (e.shutdownDone || !e.pendingLoad) return;
  std::string name = *e.pendingLoad;
  e.pendingLoad.reset();
  e.ActivateScene(name);
}

void Engine::Run(int frames, double dt) {
  for (int i = 0; i < frames && !E().shutdownDone; ++i) Tick(dt);
}

bool Engine::RunUntil(const std::function<bool()>& pred, double maxSeconds, double dt) {
  double t = 0;
  while (!pred()) {
    if (t >= maxSeconds || E().shutdownDone) return pred();
    Tick(dt);
    t += dt;
  }
  return true;
}

void Engine::SetForeground(bool fg) {
  auto& e = E();
  if (e.foreground == fg) return;
  e.foreground = fg;
  for (Behaviour* b : e.AllBehaviours(true))
    if (b->isActiveAndEnabled()) EngineCore::Safe("OnApplicationPause", b, [b, fg] { b->OnApplicationPause(!fg); });
  Application::appStateChanged().Invoke(fg ? AppState::Foreground : AppState::Background);
}

void Engine::SetGamePaused(bool paused) { E().gamePaused = paused; }
bool Engine::gamePaused() const { return E().gamePaused; }
bool Engine::quitRequested() const { return E().quitRequested; }

void Engine::Shutdown() {
  auto& e = E();
  if (e.shutdownDone) return;
  e.shutdownDone = true;
  e.quitRequested = true;
  for (Behaviour* b : e.AllBehaviours(true))
    if (b->isActiveAndEnabled()) EngineCore::Safe("OnApplicationQuit", b, [b] { b->OnApplicationQuit(); });
  for (auto& hook : ShutdownHooks()) hook();
}

void Engine::UnloadAll() {
  auto& e = E();
  for (auto& s : e.scenes) {
    auto roots = s->roots_;
    for (auto& r : roots) EngineCore::DestroyTree(r.get());
    s->roots_.clear();
  }
  e.invokes.clear();
  e.pendingStart.clear();
  e.pendingAwake.clear();
  e.destroyQueue.clear();
  e.delayedDestroys.clear();
}
