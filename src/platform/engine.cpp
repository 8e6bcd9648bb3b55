/*
 * Runs the game frame by frame on one EngineCore, reached through EngineCore::g, which holds the
 * clocks, scenes, coroutines and queues. Tick advances the clocks, then goes through input,
 * starts, fixed steps, updates, coroutines, invokes, late updates, rendering, destroys and scene
 * loads in that order. Destroy and LoadScene only record a request that the end of the frame
 * carries out, so the hooks of a frame can keep using the pointers they hold. Objects built inside
 * a BuildScope wake when the outermost scope closes.
 */
#include "platform/engine.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "platform/engine_core.h"
#include "platform/log.h"
#include "platform/main_thread_queue.h"
#include "platform/prefs.h"

// Set by the Engine constructor and deleted by its destructor; null means no engine, which many
// getters below accept.
EngineCore* EngineCore::g = nullptr;

namespace {
Engine* g_engine = nullptr;
}

namespace {
// For calls that can't do their work without an engine: they throw instead of dereferencing null.
EngineCore& E() {
  if (!EngineCore::g) throw std::logic_error("no Engine");
  return *EngineCore::g;
}
}  // namespace

namespace event_detail {
void LogHandlerError(const char* what) { Log::Error(std::string("Event handler failed: ") + what); }
}  // namespace event_detail

namespace coro_detail {
double GameTime() { return EngineCore::g ? EngineCore::g->gameTime : 0; }
double RealTime() { return EngineCore::g ? EngineCore::g->realTime : 0; }
long FrameCount() { return EngineCore::g ? EngineCore::g->frameCount : 0; }
}  // namespace coro_detail

// ---------------------------------------------------------------- Time

float Time::deltaTime() {
  auto* e = EngineCore::g;
  if (!e) return 0;
  // Tick sets inFixed only around FixedUpdate; routines resumed after a fixed step already see the
  // frame's delta again.
  return e->inFixed ? static_cast<float>(e->config.fixedDeltaTime) : e->delta;
}
float Time::unscaledDeltaTime() { return EngineCore::g ? EngineCore::g->unscaledDelta : 0; }
float Time::time() { return static_cast<float>(coro_detail::GameTime()); }
double Time::timeAsDouble() { return coro_detail::GameTime(); }
float Time::unscaledTime() { return static_cast<float>(coro_detail::RealTime()); }
float Time::realtimeSinceStartup() { return static_cast<float>(coro_detail::RealTime()); }
float Time::fixedDeltaTime() { return EngineCore::g ? static_cast<float>(EngineCore::g->config.fixedDeltaTime) : 0.02f; }
float Time::timeScale() { return EngineCore::g ? EngineCore::g->timeScale : 1; }
void Time::SetTimeScale(float s) { E().timeScale = std::max(0.f, s); }
long Time::frameCount() { return coro_detail::FrameCount(); }

// ---------------------------------------------------------------- Clock

namespace {
bool g_clockFixed = false;
Clock::TimePoint g_clockBase;
double g_clockRealAtSet = 0;
}  // namespace

Clock::TimePoint Clock::Now() {
  if (!g_clockFixed) return std::chrono::system_clock::now();
  // Moves only as Tick adds to real time: set at real time 10, the clock reads the base plus 3 s
  // at real time 13.
  double elapsed = coro_detail::RealTime() - g_clockRealAtSet;
  return g_clockBase + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(elapsed));
}

void Clock::Set(TimePoint t) {
  g_clockFixed = true;
  g_clockBase = t;
  g_clockRealAtSet = coro_detail::RealTime();
}

void Clock::UseSystemClock() { g_clockFixed = false; }

// Tries date and time first, then a date alone, which means midnight UTC. `out` is written only on
// success.
bool Clock::ParseIso8601(const std::string& text, TimePoint& out) {
  std::tm tm{};
  std::string s = text;
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.pop_back();
  // One format then serves both "2026-03-05T10:00:00" and the form with a space.
  std::replace(s.begin(), s.end(), 'T', ' ');
  std::istringstream in(s);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  if (in.fail()) {
    // A new stream and an empty tm, because the failed attempt has used up input and may have
    // filled some fields.
    std::istringstream d(s);
    tm = {};
    d >> std::get_time(&tm, "%Y-%m-%d");
    if (d.fail()) return false;
    d >> std::ws;
    // A bad time such as "2026-03-05 99:00:00" gets this far: the date reads, and the leftover
    // time refuses the text.
    if (!d.eof()) return false;
  } else {
    in >> std::ws;
    if (!in.eof()) return false;
  }
  // timegm takes the fields as UTC; mktime would shift them by the local zone.
  time_t t = timegm(&tm);
  if (t == static_cast<time_t>(-1)) return false;
  out = std::chrono::system_clock::from_time_t(t);
  return true;
}

std::string Clock::FormatIso8601(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string Clock::FormatDate(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

int Clock::DayOfWeek(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm.tm_wday;
}

int Clock::LocalDayOfWeek(TimePoint t) {
  time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm.tm_wday;
}

// ---------------------------------------------------------------- Random

namespace {
std::mt19937_64& Rng() {
  // Seeded with a constant, so runs repeat unless Seed() is called.
  static std::mt19937_64 rng(20261223);
  return rng;
}
}  // namespace

void Random::Seed(uint64_t seed) { Rng().seed(seed); }
std::mt19937_64& Random::Engine() { return Rng(); }
// `hi` is excluded, as in Range(0, 2) giving 0 or 1, and an empty range returns `lo` without using
// up a number.
int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(Rng());
}
float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(Rng());
}
float Random::value() { return Range(0.f, 1.f); }

// ---------------------------------------------------------------- Application

const char* AppStateName(AppState s) { return s == AppState::Foreground ? "Foreground" : "Background"; }

// Only a request: the current frame finishes and Tick then calls Shutdown.
void Application::Quit() { E().quitRequested = true; }
bool Application::isQuitting() { return EngineCore::g && (EngineCore::g->quitRequested || EngineCore::g->shutdownDone); }
bool Application::isFocused() { return EngineCore::g && EngineCore::g->foreground; }
EventT<AppState>& Application::appStateChanged() {
  // Static and not part of EngineCore, so subscriptions outlast the engine they were made under.
  static EventT<AppState> ev;
  return ev;
}

// ---------------------------------------------------------------- Scene

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (auto& r : roots_)
    if (!r->destroyPending()) out.push_back(r.get());
  return out;
}

// Goes through the scenes in the order they were added, the persistent one first, and leaves out
// roots already marked for destruction.
std::vector<GameObject*> LoadedRootObjects() {
  std::vector<GameObject*> out;
  auto& e = E();
  for (auto& s : e.scenes)
    for (auto& r : s->roots_)
      if (!r->destroyPending()) out.push_back(r.get());
  return out;
}

// ---------------------------------------------------------------- lifecycle

void EngineCore::LogFailure(const char* what, Behaviour* b, const char* message) {
  Log::Error(std::string(what) + " of " + (b ? b->typeName() : std::string("?")) + " failed: " + message);
}

// Awake runs once, even for a disabled behaviour, and comes before the first OnEnable. The flags
// are set before each call, so a handler that leads back here doesn't run twice.
void EngineCore::AwakeAndEnable(Behaviour* b) {
  if (b->destroyPending()) return;
  if (!b->awoken_) {
    b->awoken_ = true;
    Safe("Awake", b, [b] { b->Awake(); });
  }
  // Checked after Awake because Awake may have disabled, deactivated or destroyed the behaviour.
  if (b->enabled_ && !b->enabledCalled_ && !b->destroyPending() && b->gameObject()->activeInHierarchy()) {
    b->enabledCalled_ = true;
    Safe("OnEnable", b, [b] { b->OnEnable(); });
    // Start waits for RunStarts. Switching off and on before then queues it twice, and started_
    // drops the second.
    if (!b->started_) g->pendingStart.push_back(b->weak_from_this());
  }
}

void EngineCore::ActivateTree(GameObject* go) {
  if (!go->active_ || go->destroyPending()) return;
  // Copy: handlers may add components or children.
  auto comps = go->components_;
  for (auto& c : comps) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      // During a build, waking waits until the outermost BuildScope closes, so Awake finds the
      // finished tree.
      if (g->buildDepth > 0) g->pendingAwake.push_back(c);
      else AwakeAndEnable(b);
    }
  }
  auto kids = go->children_;
  for (auto& ch : kids) ActivateTree(ch.get());
}

// Stops the coroutines of each behaviour and sends OnDisable to those that had OnEnable. Invokes
// are not cancelled: they still fire on an inactive object.
void EngineCore::DeactivateTree(GameObject* go) {
  auto comps = go->components_;
  for (auto& c : comps) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      StopRoutinesOf(b);
      if (b->enabledCalled_) {
        b->enabledCalled_ = false;
        Safe("OnDisable", b, [b] { b->OnDisable(); });
      }
    }
  }
  auto kids = go->children_;
  // A child that was inactive by itself is skipped; it went through this when it was switched off
  // or was never enabled.
  for (auto& ch : kids)
    if (ch->active_) DeactivateTree(ch.get());
}

void EngineCore::FlushPendingAwake() {
  // Awake may create more objects; keep going until nothing waits.
  while (!g->pendingAwake.empty()) {
    // Taken out of the queue first: Awake may add to pendingAwake, which would upset a loop
    // running over it.
    auto batch = std::move(g->pendingAwake);
    g->pendingAwake.clear();
    for (auto& w : batch) {
      auto s = w.lock();
      if (!s) continue;
      // The downcast is unchecked, so only behaviours may be put in pendingAwake.
      auto* b = static_cast<Behaviour*>(static_cast<Component*>(s.get()));
      // One that is inactive by now is dropped; ActivateTree finds it again when its object is
      // switched on.
      if (b->gameObject() && b->gameObject()->activeInHierarchy()) AwakeAndEnable(b);
    }
  }
}

void EngineCore::StopRoutinesOf(Behaviour* b) {
  for (auto& r : g->routines) {
    if (r->dead || r->ownerRaw != b) continue;
    // A coroutine can stop itself or its owner while it runs, and its frame must not be destroyed
    // under it. It is only flagged, and Resume destroys it once it suspends.
    if (r->running) {
      r->stopped = true;
    } else {
      r->h.destroy();
      r->dead = true;
    }
  }
}

// Marks and does not erase, since a handler fired from RunInvokes may call this; RunInvokes
// removes the marked entries at its end.
void EngineCore::CancelInvokesOf(Behaviour* b) {
  for (auto& i : g->invokes)
    if (i.ownerRaw == b) i.cancelled = true;
}

void EngineCore::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  // Holds the component until the end, in case a handler drops the last other reference.
  auto keep = c->shared_from_this();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    StopRoutinesOf(b);
    CancelInvokesOf(b);
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      Safe("OnDisable", b, [b] { b->OnDisable(); });
    }
    // A behaviour that never had Awake gets no OnDestroy.
    if (b->awoken_) Safe("OnDestroy", b, [b] { b->OnDestroy(); });
  }
  c->destroyed_ = true;
}

// Runs the handlers and marks the tree destroyed, but doesn't unlink it. The caller does that,
// with DetachObject or by clearing the roots.
void EngineCore::DestroyTree(GameObject* go) {
  if (go->destroyed_) return;
  auto keep = go->shared_from_this();
  go->destroyPending_ = true;
  auto comps = go->components_;
  // Disable first, then children, then destroy: a parent's OnDestroy still sees live children.
  for (auto& c : comps)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      StopRoutinesOf(b);
      CancelInvokesOf(b);
      if (b->enabledCalled_) {
        // Cleared here, so DestroyComponentNow below doesn't send OnDisable a second time.
        b->enabledCalled_ = false;
        Safe("OnDisable", b, [b] { b->OnDisable(); });
      }
    }
  auto kids = go->children_;
  for (auto& ch : kids) DestroyTree(ch.get());
  for (auto& c : comps) DestroyComponentNow(c.get());
  go->destroyed_ = true;
}

// The caller must hold a shared_ptr to `go`: the erase may drop the owning reference, and `go` is
// written to right after.
void EngineCore::DetachObject(GameObject* go) {
  if (go->parent_) {
    std::erase_if(go->parent_->children_, [go](const std::shared_ptr<GameObject>& p) { return p.get() == go; });
    go->parent_ = nullptr;
  } else if (go->scene_) {
    std::erase_if(go->scene_->roots_, [go](const std::shared_ptr<GameObject>& p) { return p.get() == go; });
    go->scene_ = nullptr;
  }
}

// ---------------------------------------------------------------- Behaviour

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool e) {
  if (e == enabled_) return;
  // Kept even when the object is inactive: ActivateTree reads it later, so no handler has to run
  // now.
  enabled_ = e;
  if (destroyPending() || !gameObject() || !gameObject()->activeInHierarchy()) return;
  if (e) {
    if (EngineCore::g->buildDepth > 0 && !awoken_) EngineCore::g->pendingAwake.push_back(weak_from_this());
    else EngineCore::AwakeAndEnable(this);
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    EngineCore::Safe("OnDisable", this, [this] { OnDisable(); });
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && !destroyPending() && gameObject() && gameObject()->activeInHierarchy();
}

CoroutineId Behaviour::StartCoroutine(Coroutine routine) {
  // The handle now belongs to this function, so each path from here must store or destroy it.
  auto h = routine.Release();
  if (!h) return {};
  if (destroyPending() || !gameObject() || !gameObject()->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" + name() + "' is inactive!");
    h.destroy();
    return {};
  }
  auto& e = E();
  auto entry = std::make_shared<EngineCore::RoutineEntry>();
  entry->h = h;
  entry->owner = weak_from_this();
  entry->ownerRaw = this;
  entry->id = e.nextRoutineId++;
  e.routines.push_back(entry);
  // Runs at once up to its first wait, so a short routine may be finished before the caller gets
  // its id.
  e.Resume(entry);
  return CoroutineId{entry->id};
}

// An id that has ended or was never given out matches nothing and is ignored.
void Behaviour::StopCoroutine(CoroutineId id) {
  for (auto& r : E().routines) {
    if (r->dead || r->id != id.value) continue;
    if (r->running) r->stopped = true;
    else { r->h.destroy(); r->dead = true; }
  }
}

void Behaviour::StopAllCoroutines() {
  if (EngineCore::g) EngineCore::StopRoutinesOf(this);
}

void Behaviour::RegisterHandler(const std::string& name, std::function<void()> fn) { handlers_[name] = std::move(fn); }
bool Behaviour::HasHandler(const std::string& name) const { return handlers_.count(name) > 0; }
bool Behaviour::CallHandler(const std::string& name) {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    Log::Error("Trying to call method: " + typeName_ + "." + name + " couldn't be called.");
    return false;
  }
  auto fn = it->second;  // the handler may replace itself
  fn();
  return true;
}

// RunInvokes repeats only for a rate above 0, so -1 means once.
void Behaviour::Invoke(const std::string& handler, float delay) { InvokeRepeating(handler, delay, -1); }

// The handler is looked up by name when it fires, so it may be registered after this call.
void Behaviour::InvokeRepeating(const std::string& handler, float delay, float rate) {
  auto& e = E();
  EngineCore::InvokeEntry i;
  i.owner = weak_from_this();
  i.ownerRaw = this;
  i.name = handler;
  // Counted in game time: a pause or a time scale of 0 holds it back. A negative delay counts as
  // 0.
  i.fireAt = e.gameTime + std::max(0.f, delay);
  i.rate = rate;
  i.seq = e.invokeSeq++;
  e.invokes.push_back(std::move(i));
}

void Behaviour::CancelInvoke(const std::string& handler) {
  for (auto& i : E().invokes)
    if (i.ownerRaw == this && i.name == handler) i.cancelled = true;
}

void Behaviour::CancelInvoke() { EngineCore::CancelInvokesOf(this); }

bool Behaviour::IsInvoking(const std::string& handler) const {
  for (auto& i : E().invokes)
    if (i.ownerRaw == this && i.name == handler && !i.cancelled) return true;
  return false;
}

// ---------------------------------------------------------------- destroy, instantiate

void Destroy(GameObject* obj, float delay) {
  // A second Destroy of the same object does nothing.
  if (!obj || obj->destroyPending()) return;
  auto& e = E();
  // Not marked as pending yet, so the object stays in use until then and an immediate Destroy can
  // still come first.
  if (delay > 0) {
    e.delayedDestroys.push_back({obj->weak_from_this(), e.gameTime + delay});
    return;
  }
  // From here on tree walks and root lists pass it over, though OnDestroy runs only in
  // ProcessDestroys.
  obj->destroyPending_ = true;
  e.destroyQueue.push_back(obj->weak_from_this());
}

void Destroy(Component* c) {
  if (!c || c->destroyPending()) return;
  c->destroyPending_ = true;
  E().destroyQueue.push_back(c->weak_from_this());
}

BuildScope::BuildScope() { E().buildDepth++; }
BuildScope::~BuildScope() {
  auto& e = E();
  // Only the outermost scope wakes objects: an Instantiate inside a screen builder goes from 1 to
  // 2 and back to 1, and the flush comes when the builder's own scope reaches 0.
  if (--e.buildDepth == 0) EngineCore::FlushPendingAwake();
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
  BuildScope scope;
  return prefab(parent);
}

GameObject* Instantiate(const Prefab& prefab, Vector3 worldPosition, Transform* parent) {
  BuildScope scope;
  GameObject* go = prefab(parent);
  // Set while the scope is open, so Awake already sees the final position.
  if (go) go->transform().SetPosition(worldPosition);
  return go;
}

// ---------------------------------------------------------------- SceneManager

void SceneManager::Register(const std::string& name, int buildIndex, SceneBuilder builder) {
  E().registry[name] = {buildIndex, std::move(builder)};
}
void SceneManager::ClearRegistry() { E().registry.clear(); }
bool SceneManager::IsRegistered(const std::string& name) { return E().registry.count(name) > 0; }
void SceneManager::SetFirstScreenHook(std::function<void()> hook) { E().firstScreenHook = std::move(hook); }
const std::string& SceneManager::lastRequested() { return E().lastRequested; }

void SceneManager::LoadScene(const std::string& name) {
  auto& e = E();
  // Remembered even when the name is unknown and nothing will load.
  e.lastRequested = name;
  if (!e.registry.count(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings");
    return;
  }
  // A later request in the same frame replaces this one; ProcessLoads takes what is left.
  e.pendingLoad = name;
}

void SceneManager::LoadScene(int buildIndex) {
  auto& e = E();
  for (auto& [name, reg] : e.registry)
    if (reg.index == buildIndex) {
      e.lastRequested = name;
      e.pendingLoad = name;
      return;
    }
  e.lastRequested = std::to_string(buildIndex);
  Log::Error("Scene with build index " + std::to_string(buildIndex) +
             " couldn't be loaded because it has not been added to the build settings");
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto& e = E();
  e.lastRequested = name;
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = name;
  if (!e.registry.count(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings");
    return op;  // never progresses
  }
  e.asyncOps.push_back(op);
  return op;
}

Scene& SceneManager::GetActiveScene() { return *E().active; }

void SceneManager::DontDestroyOnLoad(GameObject* obj) {
  auto& e = E();
  if (!obj) return;
  while (obj->parentObject()) obj = obj->parentObject();  // the whole tree survives
  if (obj->scene_ == e.persistent) return;
  // Holds the tree between leaving its old scene and joining the persistent one; without it the
  // detach could free it.
  auto keep = std::static_pointer_cast<GameObject>(obj->shared_from_this());
  EngineCore::DetachObject(obj);
  obj->scene_ = e.persistent;
  e.persistent->roots_.push_back(keep);
}

// ---------------------------------------------------------------- frame phases

namespace {
void CollectBehaviours(GameObject* go, bool activeOnly, bool frameHooksOnly, std::vector<Behaviour*>& out) {
  if (go->destroyPending()) return;
  // Uses each object's own flag and stops there, so a child of an inactive parent is never
  // reached.
  if (activeOnly && !go->activeSelf()) return;
  for (auto& c : go->components())
    if (Behaviour* b = EngineCore::AsBehaviour(c.get()))
      if (!b->destroyPending() && (!frameHooksOnly || EngineCore::FrameHooks(b) != 0)) out.push_back(b);
  for (auto& ch : go->children()) CollectBehaviours(ch.get(), activeOnly, frameHooksOnly, out);
}
}  // namespace

std::vector<Behaviour*> EngineCore::AllBehaviours(bool activeOnly, bool frameHooksOnly) const {
  std::vector<Behaviour*> out;
  // Last frame's count is a good guess and saves growing the vector step by step.
  out.reserve(lastBehaviourCount);
  for (auto& s : scenes)
    for (auto& r : s->roots_) CollectBehaviours(r.get(), activeOnly, frameHooksOnly, out);
  return out;
}

// Runs the routine to its next wait, then destroys its frame if it finished, failed or was stopped
// meanwhile.
void EngineCore::Resume(const std::shared_ptr<RoutineEntry>& e) {
  if (e->dead) return;
  e->running = true;
  // Cleared before resuming, so a condition already met can't wake the routine again.
  e->h.promise().wait = {};
  e->h.resume();
  e->running = false;
  auto& p = e->h.promise();
  // The exception was stored in the promise; it is logged here and ends this routine only.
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
  // Indexes and a count taken beforehand: a resumed routine may start others, which can move the
  // vector's storage. New ones have already run to their first wait and sit out this pass.
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry* e = routines[i].get();
    if (e->dead) continue;
    // The owner is gone, so the frame is destroyed without being resumed.
    if (e->owner.expired() || e->ownerRaw->destroyed()) {
      e->h.destroy();
      e->dead = true;
      continue;
    }
    WaitState& w = e->h.promise().wait;
    if (w.kind != kind) continue;
    bool ready = false;
    switch (kind) {
      // The small tolerance absorbs rounding: ten additions of 0.1 make slightly less than 1 in a
      // double, and a wait until 1 would otherwise take another frame.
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
  // A Start may create objects that need Start too, so several rounds run. After 16 the rest waits
  // for the next frame, so an endless chain can't hang this one.
  for (int guard = 0; guard < 16 && !pendingStart.empty(); ++guard) {
    auto batch = std::move(pendingStart);
    pendingStart.clear();
    for (auto& w : batch) {
      auto s = w.lock();
      if (!s) continue;
      auto* b = static_cast<Behaviour*>(static_cast<Component*>(s.get()));
      // Dropped if disabled by now. started_ stays false, so the next enable queues it again.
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
    // Searched anew after each call, since a handler may add or cancel entries. Equal times fire
    // in the order they were scheduled.
    for (auto& i : invokes)
      if (!i.cancelled && i.fireAt <= gameTime + 1e-9 && (!next || i.fireAt < next->fireAt || (i.fireAt == next->fireAt && i.seq < next->seq)))
        next = &i;
    if (!next) break;
    auto owner = next->owner.lock();
    Behaviour* b = next->ownerRaw;
    // Everything needed is copied first: a handler that schedules another call may move the vector
    // and leave `next` dangling.
    std::string name = next->name;
    // Counted from the due time, not from now. Due at 1.0 with rate 0.5, at game time 2.1 it fires
    // for 1.0, 1.5 and 2.0 and is next due at 2.5.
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
      // Marks the entry as handled for the erase below.
      d.at = -1;
    }
  }
  std::erase_if(delayedDestroys, [](const DelayedDestroy& d) { return d.at < 0; });
  // OnDestroy may destroy further objects; they go in this same frame.
  while (!destroyQueue.empty()) {
    auto batch = std::move(destroyQueue);
    destroyQueue.clear();
    for (auto& w : batch) {
      auto s = w.lock();
      if (!s || s->destroyed()) continue;
      if (auto* go = dynamic_cast<GameObject*>(s.get())) {
        DestroyTree(go);
        // `s` keeps the object alive through its removal from the parent or scene.
        DetachObject(go);
      } else if (auto* c = dynamic_cast<Component*>(s.get())) {
        DestroyComponentNow(c);
        if (c->owner_) std::erase_if(c->owner_->components_, [c](const std::shared_ptr<Component>& p) { return p.get() == c; });
      }
    }
  }
  // Dead routines are removed here and not where they die, because ResumeRoutines walks the list
  // by index.
  std::erase_if(routines, [](const std::shared_ptr<RoutineEntry>& r) { return r->dead; });
}

void EngineCore::ActivateScene(const std::string& name) {
  auto it = registry.find(name);
  if (it == registry.end()) return;
  // The old screen goes first: its objects are destroyed before the new ones wake.
  if (active) {
    // A copy, as the handlers of dying objects may change the root list.
    auto roots = active->roots_;
    for (auto& r : roots) DestroyTree(r.get());
    active->roots_.clear();
    active->loaded_ = false;
    std::erase_if(scenes, [this](const std::unique_ptr<Scene>& s) { return s.get() == active; });
    active = nullptr;
  }
  std::erase_if(routines, [](const std::shared_ptr<RoutineEntry>& r) { return r->dead; });
  auto scene = std::make_unique<Scene>();
  scene->name_ = name;
  scene->buildIndex_ = it->second.index;
  scene->loaded_ = true;
  active = scene.get();
  scenes.push_back(std::move(scene));
  bool first = !firstScreenDone;
  firstScreenDone = true;
  // Copied, so a builder that registers screens can't replace itself while running.
  SceneBuilder builder = it->second.builder;
  {
    BuildScope scope;
    building = active;
    try {
      // Runs only for the first screen, before its builder and inside the same scope, so what both
      // make wakes together.
      if (first && firstScreenHook) firstScreenHook();
      builder(*active);
    } catch (const std::exception& ex) {
      // The exception stops here: the screen stays active with whatever was built, and the closing
      // scope wakes it.
      Log::Error("Building screen " + name + " failed: " + ex.what());
    }
    // Cleared before the scope closes, so it is already null when Awake runs.
    building = nullptr;
  }
  for (auto* s : systems) s->OnScreenLoaded(*active);
}

void EngineCore::ProcessLoads() {
  for (auto& op : asyncOps) {
    if (op->isDone) continue;
    // From 0 the progress goes 0.3, 0.6, 0.9 over three frames, then holds until activation is
    // allowed.
    if (op->progress < 0.9f) op->progress = std::min(0.9f, op->progress + 0.3f);
    // One load per frame: if LoadScene or an earlier operation has claimed it, this one waits.
    if (op->progress >= 0.9f && op->allowSceneActivation && !pendingLoad) {
      pendingLoad = op->scene_;
      op->progress = 1.f;
      op->isDone = true;
    }
  }
  std::erase_if(asyncOps, [](const std::shared_ptr<AsyncOperation>& op) { return op->isDone; });
  if (pendingLoad) {
    std::string name = *pendingLoad;
    // Emptied before activating, so a LoadScene called while the new screen wakes is kept for the
    // next frame.
    pendingLoad.reset();
    ActivateScene(name);
  }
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
  // A nameless active scene, so there is one before the first LoadScene.
  auto untitled = std::make_unique<Scene>();
  untitled->name_ = "";
  untitled->loaded_ = true;
  core->active = untitled.get();
  core->scenes.push_back(std::move(untitled));
  EngineCore::g = core;
  g_engine = this;
}

Engine::~Engine() {
  // Goes first, while EngineCore::g is still set: the OnDisable and OnDestroy handlers may use the
  // engine.
  UnloadAll();
  // Entries hold bare handles, so frames still suspended have to be destroyed by hand.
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

// Only the pointer is kept; a system must be removed before it is destroyed.
void Engine::AddSystem(EngineSystem* s) { E().systems.push_back(s); }
void Engine::RemoveSystem(EngineSystem* s) { std::erase(E().systems, s); }

void Engine::Tick(double realDt) {
  auto& e = E();
  if (e.shutdownDone) return;
  e.frameCount++;
  e.unscaledDelta = static_cast<float>(realDt);
  e.realTime += realDt;
  // A long frame counts as at most a third of a second of game time before scaling: 2 s at scale 1
  // adds 0.333, while real time gets the full 2.
  double gameDt = e.gamePaused ? 0 : std::min(realDt, 1.0 / 3) * e.timeScale;
  e.delta = static_cast<float>(gameDt);
  e.gameTime += gameDt;

  MainThreadQueue::Drain();
  // Looped over a copy, so a system may add or remove systems from its own call.
  for (auto* s : std::vector<EngineSystem*>(e.systems)) s->OnInput();
  // Before the walk below, so a behaviour's Start precedes its first Update.
  e.RunStarts();

  // One walk of the tree per frame; objects made during the frame start next frame anyway.
  // Only behaviours with a frame hook of their own: most (images, texts, buttons) have none, and
  // checking that each is active costs a walk up its parents.
  std::vector<Behaviour*> live = e.AllBehaviours(true, true);
  e.lastBehaviourCount = live.size();
  // The list is from the start of the frame, so each behaviour is checked again: an earlier hook
  // may have disabled or destroyed it.
  auto runAll = [&live](const char* what, void (Behaviour::*hook)(), uint8_t bit) {
    for (Behaviour* b : live)
      if ((b->frameHooks_ & bit) && b->started_ && b->isActiveAndEnabled())
        EngineCore::Safe(what, b, [b, hook] { (b->*hook)(); });
  };
  e.fixedAccum += gameDt;
  int steps = 0;
  // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over to the next.
  while (e.fixedAccum >= e.config.fixedDeltaTime - 1e-9 && steps < e.config.maxFixedStepsPerFrame) {
    e.fixedAccum -= e.config.fixedDeltaTime;
    ++steps;
    e.inFixed = true;
    runAll("FixedUpdate", &Behaviour::FixedUpdate, object_detail::kFixedUpdate);
    e.inFixed = false;
    e.ResumeRoutines(WaitKind::FixedStep);
  }
  // At the step limit the backlog is cut to one step, so a slow frame doesn't make the following
  // ones slower still.
  if (steps == e.config.maxFixedStepsPerFrame) e.fixedAccum = std::min(e.fixedAccum, e.config.fixedDeltaTime);

  runAll("Update", &Behaviour::Update, object_detail::kUpdate);
  // After Update and before LateUpdate. A routine woken by one pass may be resumed by a later one
  // if its new wait is already met.
  e.ResumeRoutines(WaitKind::NextFrame);
  e.ResumeRoutines(WaitKind::GameTime);
  e.ResumeRoutines(WaitKind::RealTime);
  e.ResumeRoutines(WaitKind::Until);
  e.RunInvokes();
  runAll("LateUpdate", &Behaviour::LateUpdate, object_detail::kLateUpdate);

  for (auto* s : std::vector<EngineSystem*>(e.systems)) s->OnRender();
  e.ResumeRoutines(WaitKind::EndOfFrame);
  // Destroys come before loads, so objects already marked are gone when the screen changes.
  e.ProcessDestroys();
  e.ProcessLoads();
  if (e.quitRequested) Shutdown();
}

void Engine::Run(int frames, double dt) {
  for (int i = 0; i < frames && !E().shutdownDone; ++i) Tick(dt);
}

// The condition is tested before the first Tick. The limit counts simulated seconds, the sum of
// `dt`, not time on the wall.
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
  // Repeating the current state sends nothing.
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
  // Set before the handlers, so one that calls Shutdown again returns at once. Tick does nothing
  // from then on.
  e.shutdownDone = true;
  e.quitRequested = true;
  for (Behaviour* b : e.AllBehaviours(true))
    if (b->isActiveAndEnabled()) EngineCore::Safe("OnApplicationQuit", b, [b] { b->OnApplicationQuit(); });
  // After the handlers, so preferences they change in OnApplicationQuit are saved too.
  PlayerPrefs::Save();
}

void Engine::UnloadAll() {
  auto& e = E();
  for (auto& s : e.scenes) {
    auto roots = s->roots_;
    for (auto& r : roots) EngineCore::DestroyTree(r.get());
    s->roots_.clear();
  }
  // What remains in the queues refers to objects just destroyed, so it is dropped without firing.
  e.invokes.clear();
  e.pendingStart.clear();
  e.pendingAwake.clear();
  e.destroyQueue.clear();
  e.delayedDestroys.clear();
}
