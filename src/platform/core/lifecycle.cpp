// Object lifecycle: wake, enable, disable and destroy; behaviours' routines and delayed calls.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/engine_core.h"
#include "platform/core/log.h"

namespace event_detail {
// Defined here so that the event template can report failures without its header including the
// log.
void LogHandlerError(const char* what) { Log::Error(std::string("Event handler failed: ") + what); }
}  // namespace event_detail

// ---------------------------------------------------------------- lifecycle

void EngineCore::LogFailure(const char* what, Behaviour* b, const char* message) {
  Log::Error(std::string(what) + " of " + (b ? b->typeName() : std::string("?")) + " failed: " + message);
}

// Takes a behaviour as far as its state allows: Awake once in its life, even when it is disabled,
// then OnEnable if it is enabled on an active object. The conditions are read after Awake because
// that handler may disable or destroy the behaviour.
void EngineCore::AwakeAndEnable(Behaviour* b) {
  if (b->destroyPending()) return;
  if (!b->awoken_) {
    // Set before the call, so an Awake that toggles its own enabled state and comes back here does
    // not run twice.
    b->awoken_ = true;
    Safe("Awake", b, [b] { b->Awake(); });
  }
  if (b->enabled_ && !b->enabledCalled_ && !b->destroyPending() && b->gameObject()->activeInHierarchy()) {
    b->enabledCalled_ = true;
    Safe("OnEnable", b, [b] { b->OnEnable(); });
    // Queued at each enable until started_ is set, so a behaviour switched off and on again before
    // its Start can get a second entry.
    if (!b->started_) g->pendingStart.push_back(b->weak_from_this());
  }
}

// Wakes an object's own behaviours before its children's. An inactive object ends the walk for its
// whole branch.
void EngineCore::ActivateTree(GameObject* go) {
  if (!go->active_ || go->destroyPending()) return;
  // Copy: handlers may add components or children.
  auto comps = go->components_;
  for (auto& c : comps) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      // During a build the tree may be incomplete, so Awake is put off until FlushPendingAwake.
      if (g->buildDepth > 0) g->pendingAwake.push_back(c);
      else AwakeAndEnable(b);
    }
  }
  auto kids = go->children_;
  for (auto& ch : kids) ActivateTree(ch.get());
}

// Stops routines even for behaviours that are disabled, but leaves their delayed calls in place.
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
  // A child that is itself inactive already had its branch switched off.
  for (auto& ch : kids)
    if (ch->active_) DeactivateTree(ch.get());
}

void EngineCore::FlushPendingAwake() {
  // Awake may create more objects; keep going until nothing waits.
  while (!g->pendingAwake.empty()) {
    // Awake may add to pendingAwake, which would invalidate a loop over it, so each round works on
    // a list of its own.
    auto batch = std::move(g->pendingAwake);
    g->pendingAwake.clear();
    for (auto& w : batch) {
      auto s = w.lock();
      if (!s) continue;
      // The cast is unchecked, so only behaviours may be queued, as ActivateTree and SetEnabled
      // do.
      auto* b = static_cast<Behaviour*>(static_cast<Component*>(s.get()));
      if (b->gameObject() && b->gameObject()->activeInHierarchy()) AwakeAndEnable(b);
    }
  }
}

void EngineCore::StopRoutinesOf(Behaviour* b) {
  for (auto& r : g->routines) {
    if (r->dead || r->ownerRaw != b) continue;
    if (r->running) {
      // The routine may be the caller itself, so its frame cannot be destroyed here.
      r->stopped = true;
    } else {
      r->h.destroy();
      r->dead = true;
    }
  }
}

// Marks entries instead of erasing them, so the other entries keep their places.
void EngineCore::CancelInvokesOf(Behaviour* b) {
  for (auto& i : g->invokes)
    if (i.ownerRaw == b) i.cancelled = true;
}

void EngineCore::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  // Holds the component until the end, in case its handlers drop the last other reference.
  auto keep = c->shared_from_this();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    StopRoutinesOf(b);
    CancelInvokesOf(b);
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      Safe("OnDisable", b, [b] { b->OnDisable(); });
    }
    // A behaviour that never woke gets no OnDestroy.
    if (b->awoken_) Safe("OnDestroy", b, [b] { b->OnDestroy(); });
  }
  // Set last, so the component does not count as destroyed while its handlers run. From here on,
  // events skip the listeners it owns.
  c->destroyed_ = true;
}

// For an enabled parent P with child C the order is P.OnDisable, C.OnDisable, C.OnDestroy,
// P.OnDestroy, so C is already marked destroyed when P.OnDestroy runs. The links to parent and
// scene stay as they are; DetachObject removes those.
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
        b->enabledCalled_ = false;
        Safe("OnDisable", b, [b] { b->OnDisable(); });
      }
    }
  auto kids = go->children_;
  for (auto& ch : kids) DestroyTree(ch.get());
  for (auto& c : comps) DestroyComponentNow(c.get());
  go->destroyed_ = true;
}

// Erasing drops the list's shared pointer and go is written to right afterwards, so the caller
// must hold a reference of its own.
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

// Unlike deactivating the object, disabling a behaviour leaves its routines running.
void Behaviour::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  // On an inactive object only the flag changes; ActivateTree reads it when the object is switched
  // on.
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

// Takes over the coroutine's handle, so each way out must either destroy it or store it in an
// entry. A refused start returns an empty id.
CoroutineId Behaviour::StartCoroutine(Coroutine routine) {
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
  // Listed before it is resumed, so that the routine can be found if it stops itself in its first
  // step.
  e.routines.push_back(entry);
  e.Resume(entry);
  return CoroutineId{entry->id};
}

// Searches the routines of the whole engine by id; an unknown or finished id does nothing.
void Behaviour::StopCoroutine(CoroutineId id) {
  for (auto& r : E().routines) {
    if (r->dead || r->id != id.value) continue;
    if (r->running) r->stopped = true;
    else { r->h.destroy(); r->dead = true; }
  }
}

void Behaviour::StopAllCoroutines() {
  // Does nothing without an engine, where E() would throw.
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

void Behaviour::Invoke(const std::string& handler, float delay) { InvokeRepeating(handler, delay, -1); }

// The handler name is not checked here. At game time 10 a delay of 2 gives fireAt 12, and a
// negative delay counts as 0 and gives 10.
void Behaviour::InvokeRepeating(const std::string& handler, float delay, float rate) {
  auto& e = E();
  EngineCore::InvokeEntry i;
  i.owner = weak_from_this();
  i.ownerRaw = this;
  i.name = handler;
  i.fireAt = e.gameTime + std::max(0.f, delay);
  i.rate = rate;
  i.seq = e.invokeSeq++;
  e.invokes.push_back(std::move(i));
}

// Cancels each waiting call of that name, not just the next one.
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
  if (!obj || obj->destroyPending()) return;
  auto& e = E();
  if (delay > 0) {
    // The object is not marked yet, so an immediate Destroy can still overtake this one. At game
    // time 5 a delay of 3 falls due at 8.
    e.delayedDestroys.push_back({obj->weak_from_this(), e.gameTime + delay});
    return;
  }
  // Marked at once but destroyed later from the queue, so a second Destroy returns early.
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
  // Scopes nest, and only the outermost one wakes what was built. The count is already 0 during
  // the flush, so an Instantiate inside an Awake wakes its own objects before it returns.
  if (--e.buildDepth == 0) EngineCore::FlushPendingAwake();
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
  BuildScope scope;
  // The scope closes after the prefab has run, so the caller gets an object whose waiting Awake
  // calls are done.
  return prefab(parent);
}

GameObject* Instantiate(const Prefab& prefab, Vector3 worldPosition, Transform* parent) {
  BuildScope scope;
  GameObject* go = prefab(parent);
  // Placed while the scope is still open, so a waiting Awake sees the final position.
  if (go) go->transform().SetPosition(worldPosition);
  return go;
}
