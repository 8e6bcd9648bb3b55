/*
 * Implements the object tree: transforms do the hierarchy and layout maths, while game objects own
 * children and components through shared pointers. A root sits in its scene's root list and a
 * child in its parent's list, and only roots carry a scene pointer, so the scene is found by
 * walking up. World values are computed on demand from the parent chain, with no cache to
 * invalidate. Changes to parent or active flag compare the effective active state before and
 * after, and call the engine core only when it differs.
 */
#include "platform/core/object.h"

#include <atomic>
#include <cxxabi.h>

#include "platform/core/engine_core.h"
#include "platform/core/log.h"

namespace {
// Atomic, so objects built on different threads get distinct ids; counting starts at 1.
std::atomic<uint64_t> g_nextId{1};

std::string Demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // Falls back to the raw name when demangling fails. The demangler allocates its result with
  // malloc, hence the free below, which accepts null.
  std::string out = (status == 0 && d) ? d : name;
  std::free(d);
  return out;
}
}  // namespace

namespace Layers {
int NameToLayer(const std::string& name) {
  if (name == "Default") return Default;
  if (name == "UI") return UI;
  return -1;
}
std::string LayerToName(int layer) {
  if (layer == Default) return "Default";
  if (layer == UI) return "UI";
  return "";
}
}  // namespace Layers

Object::Object() : id_(g_nextId++) {}
Object::~Object() = default;

// ---------------------------------------------------------------- Transform

Transform* Transform::parent() const {
  return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

// Children marked for destruction count as long as they are in the list, whereas Find skips them.
int Transform::childCount() const { return static_cast<int>(owner_->children_.size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &owner_->children_[index]->transform_;
}

// Returns the list that owns the object, made writable. The result depends on the current parent,
// so fetch it before changing parent_. A root must belong to a scene.
static std::vector<std::shared_ptr<GameObject>>& SiblingList(GameObject* go) {
  if (go->parentObject()) return const_cast<std::vector<std::shared_ptr<GameObject>>&>(go->parentObject()->children());
  Scene* s = go->scene();
  return const_cast<std::vector<std::shared_ptr<GameObject>>&>(s->roots());
}

int Transform::GetSiblingIndex() const {
  auto& list = SiblingList(owner_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == owner_) return static_cast<int>(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  auto& list = SiblingList(owner_);
  int cur = GetSiblingIndex();
  if (cur < 0) return;
  // This copy keeps the object alive while the list holds no reference to it.
  auto keep = list[cur];
  list.erase(list.begin() + cur);
  // The index applies to the list after removal: moving A to 2 in A, B, C leaves B, C, then
  // inserts at the end, giving B, C, A.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, keep);
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// A transform counts as a child of itself, which is how SetParent also rejects parenting to
// itself.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == other) return true;
  return false;
}

// Resolves one name per pass, taking the first match among direct children, inactive ones
// included. "Panel/Button" looks for Panel here, then Button below it; a miss at any step gives
// null. An empty path or a trailing slash searches for a child with an empty name.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (auto& ch : cur->owner_->children_)
      if (!ch->destroyPending() && ch->name() == part) { next = &ch->transform_; break; }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* go = owner_;
  if ((newParent ? newParent->owner_ : nullptr) == go->parent_) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  // World position, scale and active state must be read before relinking, because all three depend
  // on the old parent chain.
  Vector3 world = position();
  Vector3 lossy = lossyScale();
  bool wasActive = go->activeInHierarchy();

  // The sibling list may hold the last owning reference, so this one must exist before the erase.
  std::shared_ptr<GameObject> keep = std::static_pointer_cast<GameObject>(go->shared_from_this());
  Scene* oldScene = go->scene();
  auto& from = SiblingList(go);
  std::erase_if(from, [go](const std::shared_ptr<GameObject>& p) { return p.get() == go; });
  if (newParent) {
    go->parent_ = newParent->owner_;
    go->scene_ = nullptr;
    newParent->owner_->children_.push_back(keep);
  } else {
    go->parent_ = nullptr;
    // The old scene was looked up before parent_ was cleared, so a detached child becomes a root
    // of the scene it was already in.
    Scene* s = oldScene ? oldScene : EngineCore::g->active;
    go->scene_ = s;
    s->roots_.push_back(keep);
  }
  if (worldPositionStays) {
    Vector3 pl = parent() ? parent()->lossyScale() : Vector3{1, 1, 1};
    // Dividing by the parent's world scale keeps the visible size: world scale 6 under a parent of
    // 2 becomes local 3. If any parent axis is zero, the local scale is left unchanged.
    if (pl.x != 0 && pl.y != 0 && pl.z != 0) localScale_ = {lossy.x / pl.x, lossy.y / pl.y, lossy.z / pl.z};
    SetPosition(world);
  }
  bool nowActive = go->activeInHierarchy();
  if (wasActive != nowActive) {
    if (nowActive) EngineCore::ActivateTree(go);
    else EngineCore::DeactivateTree(go);
  }
}

Vector2 Transform::ParentSize() const {
  Transform* p = parent();
  if (!p) return hasRootSize_ ? rootSize_ : Vector2{0, 0};
  return p->rect().size();
}

Rect Transform::ParentRect() const {
  Transform* p = parent();
  if (!p) return {0, 0, 0, 0};
  return p->rect();
}

// Finds the point in the parent's local space that anchoredPosition is measured from. With a
// parent 200 wide and centred on its pivot, pr.x is -100; both anchors at x 1 give -100 + 200 =
// 100, the right edge. Without a rectangular parent it is the origin.
Vector2 Transform::AnchorReference() const {
  Transform* p = parent();
  if (!p || !p->isRect_) return {0, 0};
  Rect pr = p->rect();
  Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
            anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Rect Transform::rect() const {
  Vector2 size;
  if (hasRootSize_ && !parent()) {
    size = rootSize_;
  } else {
    Vector2 ps = (parent() && parent()->isRect_) ? parent()->rect().size() : Vector2{0, 0};
    // The size is the anchored share of the parent plus sizeDelta: anchors 0 and 1 in a parent 200
    // wide with sizeDelta -20 give 180. Equal anchors make sizeDelta the whole size.
    size = {sizeDelta_.x + ps.x * (anchorMax_.x - anchorMin_.x), sizeDelta_.y + ps.y * (anchorMax_.y - anchorMin_.y)};
  }
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector3 Transform::localPosition() const {
  if (!isRect_) return localPosition_;
  Vector2 ref = AnchorReference();
  return {ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, localPosition_.z};
}

void Transform::SetLocalPosition(Vector3 p) {
  if (!isRect_) { localPosition_ = p; return; }
  // Inverse of localPosition: x and y are stored relative to the anchor point, so later changes to
  // the parent's size move the element with it.
  Vector2 ref = AnchorReference();
  anchoredPosition_ = {p.x - ref.x, p.y - ref.y};
  localPosition_.z = p.z;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (Transform* p = parent(); p; p = p->parent()) s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  return s;
}

// Applies scale, then offset, at each level from this transform up to the root. There is no
// rotation.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = local;
  for (const Transform* t = this; t; t = t->parent()) {
    Vector3 lp = t->localPosition();
    p = {lp.x + p.x * t->localScale_.x, lp.y + p.y * t->localScale_.y, lp.z + p.z * t->localScale_.z};
  }
  return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // Recursion undoes the outermost transform first, reversing TransformPoint. With a root at 10
  // and scale 2, world 16 becomes (16 - 10) / 2 = 3. A zero scale yields 0 instead of a division
  // by zero.
  Vector3 p = parent() ? parent()->InverseTransformPoint(world) : world;
  Vector3 lp = localPosition();
  auto inv = [](float v, float s) { return s == 0 ? 0.f : v / s; };
  return {inv(p.x - lp.x, localScale_.x), inv(p.y - lp.y, localScale_.y), inv(p.z - lp.z, localScale_.z)};
}

Vector3 Transform::position() const { return parent() ? parent()->TransformPoint(localPosition()) : localPosition(); }

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent() ? parent()->InverseTransformPoint(world) : world);
}

void Transform::Stretch(float left, float bottom, float right, float top) {
  isRect_ = true;
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  pivot_ = {0.5f, 0.5f};
  // Margins left 10 and right 30 in a parent 200 wide give sizeDelta -40 and offset -10: a width
  // of 160 spanning -90 to 70 inside -100 to 100.
  sizeDelta_ = {-(left + right), -(bottom + top)};
  anchoredPosition_ = {(left - right) / 2, (bottom - top) / 2};
}

void Transform::Place(Vector2 anchor, Vector2 size, Vector2 offset) {
  isRect_ = true;
  // Sharing one value between anchor and pivot aligns matching points: (1,1) puts the element's
  // top-right corner on the parent's before the offset applies.
  anchorMin_ = anchorMax_ = pivot_ = anchor;
  sizeDelta_ = size;
  anchoredPosition_ = offset;
}

void Transform::GetWorldCorners(Vector2& mn, Vector2& mx) const {
  Rect r = rect();
  Vector3 a = TransformPoint({r.x, r.y, 0});
  Vector3 b = TransformPoint({r.xMax(), r.yMax(), 0});
  // A negative scale can swap the two corners, so they are sorted again per axis.
  mn = {std::min(a.x, b.x), std::min(a.y, b.y)};
  mx = {std::max(a.x, b.x), std::max(a.y, b.y)};
}

Rect Transform::WorldRect() const {
  Vector2 mn, mx;
  GetWorldCorners(mn, mx);
  return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;
Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const {
  // The function returns a reference, so an unattached component needs a string that outlives the
  // call.
  static const std::string empty;
  return owner_ ? owner_->name() : empty;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
  EngineCore* e = EngineCore::g;
  if (!e) throw std::logic_error("GameObject::Create needs an Engine");
  std::shared_ptr<GameObject> go(new GameObject(name));
  GameObject* raw = go.get();
  if (parent) {
    raw->parent_ = parent->owner_;
    raw->layer_ = parent->owner_->layer_;
    raw->transform_.isRect_ = parent->isRect_;
    parent->owner_->children_.push_back(go);
  } else {
    // While a screen is being built its scene takes precedence over the active one. The list
    // pushed to below owns the object; callers get a plain pointer.
    Scene* s = e->building ? e->building : e->active;
    raw->scene_ = s;
    s->roots_.push_back(go);
  }
  return raw;
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g->scene_;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->active_) return false;
  return true;
}

void GameObject::SetActive(bool a) {
  if (a == active_ || destroyed_) return;
  bool was = activeInHierarchy();
  active_ = a;
  bool now = activeInHierarchy();
  // Under an inactive parent only the flag changes; the tree is activated later, when the parent
  // is.
  if (was == now) return;
  if (now) EngineCore::ActivateTree(this);
  else EngineCore::DeactivateTree(this);
}

void GameObject::Attach(std::shared_ptr<Component> c, const char* typeName) {
  c->owner_ = this;
  components_.push_back(c);
  if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
    c->asBehaviour_ = b;
    b->typeName_ = Demangle(typeName);
    if (!activeInHierarchy()) return;  // wakes when the object is activated
    // Inside a build scope waking is postponed so fields can be wired first; outside one,
    // AwakeAndEnable is called before AddComponent returns.
    if (EngineCore::g->buildDepth > 0) EngineCore::g->pendingAwake.push_back(c);
    else EngineCore::AwakeAndEnable(b);
  }
}

std::string GameObject::Path() const {
  std::string p = name_;
  for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
  return p;
}
