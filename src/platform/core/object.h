#pragma once
// Objects, components and behaviours: the scene graph the game is written against.
//
// A GameObject owns its components and its children. Destruction is deferred to the end of
// the frame; Ref<T> is a weak handle that reads as null once its object has been destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/math_types.h"

class GameObject;
class Component;
class Behaviour;
class Transform;
class Scene;
void Destroy(GameObject* obj, float delay);
void Destroy(Component* c);

namespace Layers {
constexpr int Default = 0;
constexpr int UI = 5;
int NameToLayer(const std::string& name);  // "Default" 0, "UI" 5, others -1
std::string LayerToName(int layer);
}  // namespace Layers

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual const std::string& name() const = 0;
  uint64_t GetInstanceID() const { return id_; }
  // True once the object has been destroyed (the end-of-frame pass ran for it).
  bool destroyed() const { return destroyed_; }
  // True from Destroy() on, until the object is gone.
  bool destroyPending() const { return destroyPending_ || destroyed_; }

 protected:
  friend class GameObject;
  friend class EngineCore;
  friend void Destroy(GameObject*, float);
  friend void Destroy(Component*);
  uint64_t id_;
  bool destroyPending_ = false;
  bool destroyed_ = false;
};

// Weak handle: null when empty or once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* raw) { Reset(raw); }
  Ref& operator=(T* raw) { Reset(raw); return *this; }
  Ref& operator=(std::nullptr_t) { p_.reset(); return *this; }

  T* get() const {
    if (auto s = p_.lock()) {
      if (!s->destroyed()) return static_cast<T*>(s.get());
    }
    return nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  // Was set once, but its object is gone ("one left from a closed screen").
  bool stale() const { return wasSet_ && get() == nullptr; }

 private:
  void Reset(T* raw) {
    if (!raw) { p_.reset(); wasSet_ = false; return; }
    p_ = std::weak_ptr<Object>(std::static_pointer_cast<Object>(static_cast<Object*>(raw)->shared_from_this()));
    wasSet_ = true;
  }
  std::weak_ptr<Object> p_;
  bool wasSet_ = false;
};

// Position, scale and, for interface elements, the rectangle layout (anchors, pivot, size).
// Local coordinates are y-up; a rect's local rectangle is centred on its pivot.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return owner_; }

  // Hierarchy.
  Transform* parent() const;
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // Slash-separated names below this transform ("Panel/Button").
  Transform* Find(const std::string& path) const;
  bool IsChildOf(const Transform* other) const;

  // Space.
  Vector3 localPosition() const;
  void SetLocalPosition(Vector3 p);
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }
  Vector3 position() const;  // world
  void SetPosition(Vector3 world);
  Vector3 lossyScale() const;
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  // Rectangle layout (interface elements).
  bool isRect() const { return isRect_; }
  void SetIsRect(bool r) { isRect_ = r; }
  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
  void SetAnchors(Vector2 mn, Vector2 mx) { anchorMin_ = mn; anchorMax_ = mx; }
  void SetPivot(Vector2 v) { pivot_ = v; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
  void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
  // Stretch to fill the parent with margins (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Fixed size at an anchor point of the parent (anchor = pivot), offset from it.
  void Place(Vector2 anchor, Vector2 size, Vector2 offset = {});
  // The local rectangle (relative to the pivot), in local units.
  Rect rect() const;
  // The rectangle's corners in world space: bottom-left and top-right (no rotation).
  void GetWorldCorners(Vector2& min, Vector2& max) const;
  Rect WorldRect() const;

  // Overridden by the engine for root canvases: the size the rectangle has regardless of a parent.
  void SetRootSize(Vector2 size) { rootSize_ = size; hasRootSize_ = true; }

 private:
  friend class GameObject;
  Vector2 ParentSize() const;
  Rect ParentRect() const;
  Vector2 AnchorReference() const;

  GameObject* owner_;
  bool isRect_ = false;
  Vector3 localPosition_{};  // for non-rect transforms; z for rect ones
  Vector3 localScale_{1, 1, 1};
  Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100}, anchoredPosition_{};
  Vector2 rootSize_{};
  bool hasRootSize_ = false;
};

class Component : public Object {
 public:
  ~Component() override;
  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  const std::string& name() const override;
  template <class T> T* GetComponent() const;

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class EngineCore;
  GameObject* owner_ = nullptr;
  Behaviour* asBehaviour_ = nullptr;  // set on attach, saves a cast per frame
};

struct CoroutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};
class Coroutine;

// A component with a lifecycle, routines, delayed calls and named handlers.
class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const;

  // Lifecycle hooks, called by the engine on the main thread.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationPause(bool paused) {}

  // Step-wise routines owned by this behaviour. The routine runs at once up to its first wait.
  CoroutineId StartCoroutine(Coroutine routine);
  void StopCoroutine(CoroutineId id);
  void StopAllCoroutines();

  // Named handlers: what delayed calls and control bindings call by name.
  void RegisterHandler(const std::string& name, std::function<void()> fn);
  bool HasHandler(const std::string& name) const;
  bool CallHandler(const std::string& name);
  // Delayed call of a named handler after `delay` seconds of game time.
  void Invoke(const std::string& handler, float delay);
  void InvokeRepeating(const std::string& handler, float delay, float rate);
  void CancelInvoke(const std::string& handler);
  void CancelInvoke();
  bool IsInvoking(const std::string& handler) const;

  bool started() const { return started_; }
  bool awoken() const { return awoken_; }
  // Class name for log lines (set by the engine from the type on AddComponent).
  const std::string& typeName() const { return typeName_; }

 private:
  friend class GameObject;
  friend class EngineCore;
  friend class Engine;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  // The per-frame hooks the class may implement (FrameHook bits); the frame loop calls no others.
  uint8_t frameHooks_ = 0xff;
  std::string typeName_;
  std::unordered_map<std::string, std::function<void()>> handlers_;
};

namespace object_detail {
enum FrameHook : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };
// The frame hooks T declares itself or takes from a class between it and Behaviour. The others
// are Behaviour's empty ones. A hook that cannot be named from here counts as declared.
template <class T>
constexpr uint8_t FrameHooksOf() {
  using Empty = void (Behaviour::*)();
  uint8_t m = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), Empty>; }) m |= kFixedUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), Empty>; }) m |= kUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), Empty>; }) m |= kLateUpdate;
  return m;
}
}  // namespace object_detail

class GameObject : public Object {
 public:
  // Creates an object under `parent`, or as a root of the screen being built / the active screen.
  // A child of an interface element is an interface element too (rect transform, same layer).
  static GameObject* Create(const std::string& name, Transform* parent = nullptr);
  static GameObject* Create(const std::string& name, GameObject* parent) {
    return Create(name, parent ? &parent->transform() : nullptr);
  }
  ~GameObject() override;

  const std::string& name() const override { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }
  Scene* scene() const;

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    if constexpr (std::is_base_of_v<Behaviour, T>) raw->frameHooks_ = object_detail::FrameHooksOf<T>();
    Attach(c, typeid(T).name());
    return raw;
  }
  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyPending())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T> T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parentObject())
      if (auto* t = g->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
  const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
  GameObject* parentObject() const { return parent_; }

  // "Canvas/Panel/Button" from the root.
  std::string Path() const;

 private:
  friend class Transform;
  friend class EngineCore;
  friend class Scene;
  friend class SceneManager;
  explicit GameObject(std::string name);
  void Attach(std::shared_ptr<Component> c, const char* typeName);
  template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (!c->destroyPending())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  Transform transform_;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::shared_ptr<GameObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  bool active_ = true;
  int layer_ = Layers::Default;
};

template <class T> T* Component::GetComponent() const { return owner_ ? owner_->GetComponent<T>() : nullptr; }

// Deferred destruction at the end of the frame (after `delay` seconds of game time when given).
void Destroy(GameObject* obj, float delay);
inline void Destroy(GameObject* obj) { Destroy(obj, 0.f); }
void Destroy(Component* c);

// A template that creates an object tree under a parent (what the screen setup hands around).
using Prefab = std::function<GameObject*(Transform* parent)>;
// Creates the template's objects; their Awake/OnEnable run once the whole tree exists.
GameObject* Instantiate(const Prefab& prefab, Transform* parent);
GameObject* Instantiate(const Prefab& prefab, Vector3 worldPosition, Transform* parent);

// Groups object creation: Awake/OnEnable of components added inside run when the outermost
// scope closes, so a builder can wire fields first (as a loaded screen would have them).
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

// First active object in the loaded screens (survivors included) carrying a T.
template <class T> T* FindObjectOfType();
std::vector<GameObject*> LoadedRootObjects();

template <class T> T* FindObjectOfType() {
  for (GameObject* root : LoadedRootObjects())
    if (auto* t = root->GetComponentInChildren<T>(false)) return t;
  return nullptr;
}
