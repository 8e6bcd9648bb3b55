// Screens: the registry, loading by name or index (also in the background) and the survivors.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/engine_core.h"
#include "platform/core/log.h"

// ---------------------------------------------------------------- Scene

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (auto& r : roots_)
    if (!r->destroyPending()) out.push_back(r.get());
  return out;
}

std::vector<GameObject*> LoadedRootObjects() {
  std::vector<GameObject*> out;
  auto& e = E();
  for (auto& s : e.scenes)
    for (auto& r : s->roots_)
      if (!r->destroyPending()) out.push_back(r.get());
  return out;
}

// ---------------------------------------------------------------- SceneManager

void SceneManager::Register(const std::string& name, int buildIndex, SceneBuilder builder) {
  // Registering a name again replaces its earlier entry.
  E().registry[name] = {buildIndex, std::move(builder)};
}
void SceneManager::ClearRegistry() { E().registry.clear(); }
bool SceneManager::IsRegistered(const std::string& name) { return E().registry.count(name) > 0; }
void SceneManager::SetFirstScreenHook(std::function<void()> hook) { E().firstScreenHook = std::move(hook); }
const std::string& SceneManager::lastRequested() { return E().lastRequested; }

void SceneManager::LoadScene(const std::string& name) {
  auto& e = E();
  e.lastRequested = name;
  if (!e.registry.count(name)) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings");
    return;
  }
  // Only records the request; ProcessLoads makes the switch, so the current screen stays intact
  // while the caller finishes. A later request made before then replaces this one.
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
    // The caller still gets a valid object, but it is not queued, so ProcessLoads does not touch
    // it.
    return op;  // never progresses
  }
  e.asyncOps.push_back(op);
  return op;
}

Scene& SceneManager::GetActiveScene() { return *E().active; }

std::span<const std::unique_ptr<Scene>> SceneManager::LoadedScenes() {
  // Callable without an engine, giving an empty span.
  if (!EngineCore::g) return {};
  return EngineCore::g->scenes;
}

void SceneManager::DontDestroyOnLoad(GameObject* obj) {
  auto& e = E();
  if (!obj) return;
  while (obj->parentObject()) obj = obj->parentObject();  // the whole tree survives
  if (obj->scene_ == e.persistent) return;
  // Holds the object while it belongs to no list, between detaching and joining the persistent
  // roots.
  auto keep = std::static_pointer_cast<GameObject>(obj->shared_from_this());
  EngineCore::DetachObject(obj);
  obj->scene_ = e.persistent;
  e.persistent->roots_.push_back(keep);
}

void EngineCore::ActivateScene(const std::string& name) {
  auto it = registry.find(name);
  if (it == registry.end()) return;
  // The old screen goes first: its objects are destroyed before the new ones wake.
  if (active) {
    // Looping over a copy keeps iteration valid if destruction changes the root list, and keeps
    // each root alive until its turn is over.
    auto roots = active->roots_;
    for (auto& r : roots) DestroyTree(r.get());
    active->roots_.clear();
    active->loaded_ = false;
    // This frees the scene itself, so active must be cleared afterwards: the predicate still
    // compares against it.
    std::erase_if(scenes, [this](const std::unique_ptr<Scene>& s) { return s.get() == active; });
    active = nullptr;
  }
  std::erase_if(routines, [](const std::shared_ptr<RoutineEntry>& r) { return r->dead; });
  auto scene = std::make_unique<Scene>();
  scene->name_ = name;
  scene->buildIndex_ = it->second.index;
  scene->loaded_ = true;
  // Taken before the move; the scene stays at the same heap address when its unique_ptr moves into
  // the list.
  active = scene.get();
  scenes.push_back(std::move(scene));
  bool first = !firstScreenDone;
  firstScreenDone = true;
  // Copied so that the builder can change the registry while it runs without destroying itself.
  SceneBuilder builder = it->second.builder;
  {
    // Closes at the end of this block, after building is reset, so when this is the outermost
    // scope the new components wake before the systems hear of the screen.
    BuildScope scope;
    building = active;
    try {
      if (first && firstScreenHook) firstScreenHook();
      builder(*active);
    } catch (const std::exception& ex) {
      // A failed build is logged and whatever was created stays in the active screen. If the
      // first-screen hook throws, the builder is skipped.
      Log::Error("Building screen " + name + " failed: " + ex.what());
    }
    building = nullptr;
  }
  for (auto* s : systems) s->OnScreenLoaded(*active);
}

void EngineCore::ProcessLoads() {
  for (auto& op : asyncOps) {
    if (op->isDone) continue;
    // An operation starting at 0 reaches the 0.9 cap on its third call (0.3, 0.6, 0.9) and waits
    // there while activation is disallowed.
    if (op->progress < 0.9f) op->progress = std::min(0.9f, op->progress + 0.3f);
    // One load slot exists, so a direct LoadScene request goes first and further ready operations
    // wait for a later call.
    if (op->progress >= 0.9f && op->allowSceneActivation && !pendingLoad) {
      pendingLoad = op->scene_;
      op->progress = 1.f;
      op->isDone = true;
    }
  }
  std::erase_if(asyncOps, [](const std::shared_ptr<AsyncOperation>& op) { return op->isDone; });
  if (pendingLoad) {
    std::string name = *pendingLoad;
    // Cleared before activation, so a load requested while the new screen is being built is kept
    // for the next call.
    pendingLoad.reset();
    ActivateScene(name);
  }
}
