// Layout of root canvases, the draw list, the hit test and the pointer dispatch.
//
// One walk over the loaded objects does all three: a root canvas is laid out in front of the main
// camera when the walk meets it, and every element's world rectangle is computed top-down from its
// parent's (the same math as Transform::rect, without walking up the parents for each element).
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/ui/back_press.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace {

// ---------------------------------------------------------------- what a component is

enum Flag : uint32_t {
  kBehaviour = 1u << 0,
  kGraphic = 1u << 1,
  kCanvas = 1u << 2,
  kMask = 1u << 3,
  kRaycaster = 1u << 4,
  kSelectable = 1u << 5,
  kButton = 1u << 6,
  kInputField = 1u << 7,
  kDropdown = 1u << 8,
  kScrollRect = 1u << 9,
  kDown = 1u << 10,
  kUp = 1u << 11,
  kClick = 1u << 12,
  kBeginDrag = 1u << 13,
  kDrag = 1u << 14,
  kEndDrag = 1u << 15,
  kScroll = 1u << 16,
};

// Built-in controls take the pointer events their kind needs without implementing the interfaces.
constexpr uint32_t kDownMask = kDown | kSelectable;
// kSelectable is in the down mask but not here, so a bare Selectable takes a press and the
// selection yet gets no click on release.
constexpr uint32_t kClickMask = kClick | kButton | kInputField | kDropdown;
constexpr uint32_t kDragMask = kDrag | kScrollRect;
constexpr uint32_t kBeginDragMask = kBeginDrag | kScrollRect;
constexpr uint32_t kEndDragMask = kEndDrag | kScrollRect;
constexpr uint32_t kScrollMask = kScroll | kScrollRect;

// The kind depends only on the dynamic type: one set of casts per type, then a lookup.
uint32_t SlowFlagsOf(Component* c, const std::type_info* ti) {
  static std::unordered_map<const std::type_info*, uint32_t> cache;
  auto it = cache.find(ti);
  if (it != cache.end()) return it->second;
  uint32_t f = 0;
  // The casts also succeed for derived classes, so a subclass of Button gets kButton without being
  // listed. The static_casts elsewhere in this file rely on these bits.
  if (dynamic_cast<Behaviour*>(c)) f |= kBehaviour;
  if (dynamic_cast<Graphic*>(c)) f |= kGraphic;
  if (dynamic_cast<Canvas*>(c)) f |= kCanvas;
  if (dynamic_cast<RectMask2D*>(c)) f |= kMask;
  if (dynamic_cast<GraphicRaycaster*>(c)) f |= kRaycaster;
  if (dynamic_cast<Selectable*>(c)) f |= kSelectable;
  if (dynamic_cast<Button*>(c)) f |= kButton;
  if (dynamic_cast<InputField*>(c)) f |= kInputField;
  if (dynamic_cast<Dropdown*>(c)) f |= kDropdown;
  if (dynamic_cast<ScrollRect*>(c)) f |= kScrollRect;
  if (dynamic_cast<IPointerDownHandler*>(c)) f |= kDown;
  if (dynamic_cast<IPointerUpHandler*>(c)) f |= kUp;
  if (dynamic_cast<IPointerClickHandler*>(c)) f |= kClick;
  if (dynamic_cast<IBeginDragHandler*>(c)) f |= kBeginDrag;
  if (dynamic_cast<IDragHandler*>(c)) f |= kDrag;
  if (dynamic_cast<IEndDragHandler*>(c)) f |= kEndDrag;
  if (dynamic_cast<IScrollHandler*>(c)) f |= kScroll;
  cache.emplace(ti, f);
  return f;
}

// A small direct-mapped table in front of the map: the walk asks once per component.
uint32_t FlagsOf(Component* c) {
  struct Slot {
    const std::type_info* type = nullptr;
    uint32_t flags = 0;
  };
  static Slot slots[256];
  const std::type_info* ti = &typeid(*c);
  // The shift drops low address bits that alignment tends to leave equal. Addresses 0x1230 and
  // 0x2230 both land in slot 0x23; the later one overwrites the slot, and the earlier type is
  // fetched from the map again when next asked for.
  Slot& s = slots[(reinterpret_cast<uintptr_t>(ti) >> 4) & 255];
  if (s.type != ti) s = {ti, SlowFlagsOf(c, ti)};
  return s.flags;
}

bool Live(Component* c, uint32_t flags) {
  if (c->destroyPending()) return false;
  return !(flags & kBehaviour) || static_cast<Behaviour*>(c)->isActiveAndEnabled();
}

bool Enabled(Component* c) { return static_cast<Behaviour*>(c)->enabled(); }

// ---------------------------------------------------------------- layout

void LayoutRootCanvas(Canvas* canvas, Camera* cam) {
  // Sizes the canvas so that it covers the screen: at 1920x1080 with scale factor 2 it is 960x540
  // units, and each unit is worth two screen pixels in world space.
  Transform& t = canvas->transform();
  int w = Screen::width(), h = Screen::height();
  float sf = 1;
  if (auto* scaler = canvas->GetComponent<CanvasScaler>()) sf = scaler->ComputeScaleFactor(w, h);
  // Written as a negation so that NaN is caught along with zero and negatives; infinity needs its
  // own test. The factor is a divisor just below.
  if (!(sf > 0) || !std::isfinite(sf)) sf = 1;
  canvas->SetScaleFactor(sf);
  Vector2 size{w / sf, h / sf};
  t.SetIsRect(true);
  t.SetPivot({0.5f, 0.5f});
  t.SetRootSize(size);
  float k = sf * cam->WorldUnitsPerPixel();  // world units per canvas unit
  if (Transform* p = t.parent()) {
    // A canvas below plain objects: a fixed size whatever the parent, world scale k.
    t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    t.SetSizeDelta(size);
    Vector3 pl = p->lossyScale();
    // Dividing by the parent's scale cancels it: with k 0.01 under a parent scaled by 2, the local
    // scale 0.005 gives 0.01 in the world. A zero parent scale has no inverse, so k is kept as it
    // is.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    t.SetLocalScale({div(k, pl.x), div(k, pl.y), div(k, pl.z)});
  } else {
    t.SetLocalScale({k, k, k});
  }
  Vector3 c = cam->Position();
  t.SetPosition({c.x, c.y, t.position().z});
}

// What a child needs from its parent, carried down the recursion. There is an offset and a scale
// per axis and no rotation, so the walk deals in axis-aligned rectangles.
struct Node {
  float ox = 0, oy = 0;  // world position of the pivot
  float sx = 1, sy = 1;  // world scale
  Rect r;                // local rectangle
  bool isRect = false;
};

// Size is sizeDelta plus the share of the parent the anchors span. In a parent 200 wide starting
// at -100, anchors 0 to 1, sizeDelta -20 and pivot 0.5 give width 180, a local rectangle from -90,
// and a pivot placed at -100 + 200 * 0.5 = 0 before anchoredPosition is added.
Node ChildNode(const Node& p, const Transform& t) {
  Vector2 aMin = t.anchorMin(), aMax = t.anchorMax(), piv = t.pivot(), sd = t.sizeDelta();
  Vector2 ps = p.isRect ? p.r.size() : Vector2{0, 0};
  Vector2 size{sd.x + ps.x * (aMax.x - aMin.x), sd.y + ps.y * (aMax.y - aMin.y)};
  Node n;
  n.r = {-piv.x * size.x, -piv.y * size.y, size.x, size.y};
  n.isRect = t.isRect();
  Vector2 lp;
  if (n.isRect) {
    if (p.isRect) {
      lp = {p.r.x + p.r.width * (aMin.x + (aMax.x - aMin.x) * piv.x),
            p.r.y + p.r.height * (aMin.y + (aMax.y - aMin.y) * piv.y)};
    }
    lp += t.anchoredPosition();
  } else {
    lp = t.localPosition().xy();
  }
  Vector3 ls = t.localScale();
  n.ox = p.ox + p.sx * lp.x;
  n.oy = p.oy + p.sy * lp.y;
  n.sx = p.sx * ls.x;
  n.sy = p.sy * ls.y;
  return n;
}

Node NodeOf(const Transform& t) {
  Node n;
  Vector3 o = t.position();
  Vector3 s = t.lossyScale();
  n.ox = o.x;
  n.oy = o.y;
  n.sx = s.x;
  n.sy = s.y;
  n.r = t.rect();
  n.isRect = t.isRect();
  return n;
}

Rect WorldOf(const Node& n) {
  float x0 = n.ox + n.sx * n.r.x, x1 = n.ox + n.sx * n.r.xMax();
  float y0 = n.oy + n.sy * n.r.y, y1 = n.oy + n.sy * n.r.yMax();
  // A negative scale mirrors the corners: pivot at 10, scale -1 and a local span of 0 to 4 give 10
  // and 6, swapped to start at 6 with width 4.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

// ---------------------------------------------------------------- the walk

enum class Mode { Layout, Draw, Hit };

struct Layer {
  int order = 0;
  int seq = 0;
  int count = 0;
  std::vector<DrawItem> items;
};

// A graphic hit during the walk, noted by layer and place within it. The depth is filled in
// afterwards: it depends on how many graphics the lower layers hold, which is known only when the
// walk is done.
struct Candidate {
  int layer;
  int index;
  Graphic* graphic;
  int depth = 0;
};

struct Walker {
  Mode mode = Mode::Layout;
  Vector2 point;  // world, for hits
  Camera* cam = nullptr;
  std::vector<Layer>* layers = nullptr;
  int nLayers = 0;
  std::vector<Candidate>* hits = nullptr;

  // Layers left by earlier walks are reused by index and must be emptied here, or the old draw
  // items would show up again. Growing the vector can move it, so no Layer reference may be held
  // across this call.
  int NewLayer(int order) {
    if (static_cast<int>(layers->size()) <= nLayers) layers->emplace_back();
    Layer& l = (*layers)[nLayers];
    l.order = order;
    l.seq = nLayers;
    l.count = 0;
    l.items.clear();
    return nLayers++;
  }

  // Visits an object before its children, so children draw over it within a layer. Until a root
  // canvas is met, parent and canvas are null and layer is -1; below one, all three are set.
  void Walk(GameObject* go, const Node* parent, int layer, Canvas* canvas, bool hittable, bool clipped,
            const Rect& clip) {
    if (!go->activeSelf() || go->destroyPending()) return;
    Canvas* cv = nullptr;
    bool raycaster = false, mask = false;
    Graphic* graphics[4];
    int nGraphics = 0;
    for (auto& cp : go->components()) {
      Component* c = cp.get();
      if (c->destroyPending()) continue;
      uint32_t f = FlagsOf(c);
      if ((f & kCanvas) && !cv) cv = static_cast<Canvas*>(c);
      if ((f & kRaycaster) && Enabled(c)) raycaster = true;
      if ((f & kMask) && Enabled(c)) mask = true;
      if ((f & kGraphic) && Enabled(c) && nGraphics < 4) graphics[nGraphics++] = static_cast<Graphic*>(c);
    }
    if (cv && !cv->enabled()) return;  // a disabled canvas shows nothing below it

    Node node;
    if (!canvas) {
      if (!cv) {  // plain objects: look further down for canvases
        for (auto& ch : go->children()) Walk(ch.get(), nullptr, -1, nullptr, false, false, clip);
        return;
      }
      LayoutRootCanvas(cv, cam);
      // Layout needs no more than the root: the rectangles below it are computed from it in the
      // Draw and Hit walks, which also repeat the root layout first.
      if (mode == Mode::Layout) return;
      node = NodeOf(go->transform());
      canvas = cv;
      hittable = raycaster;
      layer = NewLayer(cv->sortingOrder);
    } else {
      node = ChildNode(*parent, go->transform());
      if (cv) {
        // A nested canvas decides hits for its own subtree: without an enabled raycaster of its
        // own it takes none, whatever the outer canvas has. Unless it overrides sorting it stays
        // in the outer layer and draws in tree order.
        canvas = cv;
        hittable = raycaster;
        if (cv->overrideSorting) layer = NewLayer(cv->sortingOrder);
      }
    }

    Rect wr = WorldOf(node);
    Layer& l = (*layers)[layer];
    for (int i = 0; i < nGraphics; ++i) {
      Graphic* g = graphics[i];
      // Counted for each collected graphic, hit or not, so that an index means the same place in
      // both modes.
      int index = l.count++;
      if (mode == Mode::Draw) {
        l.items.push_back(DrawItem{g, canvas, clipped, clip, hittable, wr, l.order});
      } else if (hittable && g->raycastTarget && wr.Contains(point) && (!clipped || clip.Contains(point))) {
        hits->push_back({layer, index, g});
      }
    }

    if (go->children().empty()) return;
    bool childClipped = clipped;
    Rect childClip = clip;
    // The mask narrows the clip for the children only; the object's own graphics were handled
    // above with the inherited clip. Nested masks intersect, while the first one replaces the
    // unused rectangle passed from the top.
    if (mask) {
      childClip = clipped ? Rect::Intersect(clip, wr) : wr;
      childClipped = true;
    }
    for (auto& ch : go->children()) Walk(ch.get(), &node, layer, canvas, hittable, childClipped, childClip);
  }

  void Run() {
    if (!Engine::Exists()) return;
    cam = Camera::main();
    for (auto& scene : SceneManager::LoadedScenes())
      for (auto& root : scene->roots()) Walk(root.get(), nullptr, -1, nullptr, false, false, Rect{});
  }
};

// Reused between calls: a frame asks for layout and hits several times.
std::vector<Layer> g_layers;
std::vector<Candidate> g_hits;
std::vector<int> g_sorted;
std::vector<int> g_offsets;

// Layers bottom first: by sorting order, ties in the order they were met.
const std::vector<int>& SortLayers(int n) {
  // Indices are sorted, not the layers, because candidates refer to layers by index. Orders 5, 0,
  // 5 give 1, 0, 2. Only the first n count; g_layers may hold more from a bigger walk.
  g_sorted.resize(n);
  for (int i = 0; i < n; ++i) g_sorted[i] = i;
  std::stable_sort(g_sorted.begin(), g_sorted.end(),
                   [](int a, int b) { return g_layers[a].order < g_layers[b].order; });
  return g_sorted;
}

// ---------------------------------------------------------------- pointer dispatch

struct PointerState {
  bool down = false;
  bool dragging = false;
  bool eligibleForClick = false;
  Ref<GameObject> press, rawPress, drag;
  Ref<Selectable> pressedSelectable;
  Vector2 pressPosition, lastPosition;
  bool hasLast = false;
};

PointerState g_pointer;
Ref<GameObject> g_selected;

// Keeps one handler's exception from stopping the handlers after it and the rest of the dispatch.
// Only types derived from std::exception are caught.
template <class F>
void Safely(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " failed: " + e.what());
  }
}

bool Handles(GameObject* go, uint32_t mask) {
  for (auto& c : go->components()) {
    uint32_t f = FlagsOf(c.get());
    if ((f & mask) && Live(c.get(), f)) return true;
  }
  return false;
}

// The first object from `go` up its parents with a live component of the kind.
GameObject* FindHandler(GameObject* go, uint32_t mask) {
  // A null start returns nullptr, so callers can pass TopmostAt's result unchecked. From a label
  // inside a button this climbs to the button.
  for (GameObject* g = go; g; g = g->parentObject())
    if (Handles(g, mask)) return g;
  return nullptr;
}

// Calls fn for every live component of the kind on the object; a copy of the list, since
// handlers may add or remove components.
template <class F>
void ForEach(GameObject* go, uint32_t mask, F&& fn) {
  if (!go) return;
  auto comps = go->components();
  for (auto& c : comps) {
    uint32_t f = FlagsOf(c.get());
    if ((f & mask) && Live(c.get(), f)) fn(c.get(), f);
  }
}

GameObject* TopmostAt(Vector2 screen) {
  auto hits = EventSystem::RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

class UiSystem : public EngineSystem {
 public:
  void OnInput() override {
    // The order matters: queued events become this frame's input, canvases are laid out for the
    // current screen size, then the pointer is dispatched. Back comes last, so it acts on the
    // panels left open after any click of the same frame.
    InputQueue::BeginFrame();
    EventSystem::UpdateCanvases();
    EventSystem::Process();
    if (Input::GetBackDown()) BackPress::Dispatch();
  }
  void OnScreenLoaded(Scene& scene) override { BackPress::ScreenLoaded(scene.name()); }
};

UiSystem g_system;

}  // namespace

// ---------------------------------------------------------------- EventSystem

// Pointer dispatch; a member of EventSystem so it may set the controls' private state.
struct EventSystem::Dispatch {
  static void SendPointerUp(GameObject* go, PointerEventData& data) {
    if (auto* s = g_pointer.pressedSelectable.get()) s->pressed_ = false;
    g_pointer.pressedSelectable = nullptr;
    ForEach(go, kUp, [&](Component* c, uint32_t) {
      Safely("OnPointerUp", [&] { dynamic_cast<IPointerUpHandler*>(c)->OnPointerUp(data); });
    });
  }

  static void SendClick(GameObject* go, PointerEventData& data) {
    // interactable is checked here and not in FindHandler, so a button that is not interactable
    // absorbs the click instead of letting a parent have it.
    ForEach(go, kClickMask, [&](Component* c, uint32_t f) {
      if (f & kClick) Safely("OnPointerClick", [&] { dynamic_cast<IPointerClickHandler*>(c)->OnPointerClick(data); });
      if (f & kButton) {
        auto* b = static_cast<Button*>(c);
        if (b->interactable) b->onClick.Invoke();
      }
      if (f & kInputField) {
        auto* field = static_cast<InputField*>(c);
        if (field->interactable) field->ActivateInputField();
      }
      if (f & kDropdown) {
        auto* d = static_cast<Dropdown*>(c);
        if (d->interactable) d->Show();
      }
    });
  }

  static PointerEventData MakeData(Vector2 pos, Vector2 delta) {
    PointerEventData d;
    d.position = pos;
    d.delta = delta;
    d.pressPosition = g_pointer.pressPosition;
    d.pointerPress = g_pointer.press.get();
    d.pointerDrag = g_pointer.drag.get();
    d.dragging = g_pointer.dragging;
    return d;
  }

  static void PointerDown(Vector2 pos) {
    PointerState& p = g_pointer;
    // Clears the old control's flag before the state that remembers it is overwritten; otherwise
    // it would stay pressed.
    if (auto* s = p.pressedSelectable.get()) s->pressed_ = false;
    p = PointerState{};
    p.hasLast = true;
    p.lastPosition = pos;
    p.pressPosition = pos;
    GameObject* over = TopmostAt(pos);

    // A press outside the selected control deselects it (an input field loses focus).
    if (FindHandler(over, kSelectable) != EventSystem::currentSelected()) EventSystem::SetSelected(nullptr);

    PointerEventData data = MakeData(pos, {});
    GameObject* pressed = FindHandler(over, kDownMask);
    if (pressed) {
      data.pointerPress = pressed;
      ForEach(pressed, kDownMask, [&](Component* c, uint32_t f) {
        if (f & kSelectable) {
          auto* s = static_cast<Selectable*>(c);
          s->pressed_ = true;
          p.pressedSelectable = s;
          if (s->interactable) EventSystem::SetSelected(pressed);
        }
        if (f & kDown) Safely("OnPointerDown", [&] { dynamic_cast<IPointerDownHandler*>(c)->OnPointerDown(data); });
      });
    } else {
      pressed = FindHandler(over, kClickMask);
    }
    p.down = true;
    p.eligibleForClick = true;
    p.press = pressed;
    p.rawPress = over;
    // Looked up separately from the press, so the two can differ: on a button inside a scroll view
    // the button is pressed and the view is the drag target.
    GameObject* drag = FindHandler(over, kDragMask);
    p.drag = drag;
    ForEach(drag, kScrollRect, [](Component* c, uint32_t) { static_cast<ScrollRect*>(c)->OnInitializePotentialDrag(); });
  }

  static void PointerMove(Vector2 pos, Vector2 delta) {
    PointerState& p = g_pointer;
    // Distance is measured from the press point, so slow movement adds up: at 3 units a move in
    // one direction and a threshold of 10, the fourth move starts the drag.
    if (!p.dragging && p.drag && Vector2::Distance(pos, p.pressPosition) >= EventSystem::dragThreshold) {
      p.dragging = true;
      PointerEventData data = MakeData(pos, delta);
      ForEach(p.drag.get(), kBeginDragMask, [&](Component* c, uint32_t f) {
        if (f & kScrollRect) static_cast<ScrollRect*>(c)->OnBeginDrag(data);
        if (f & kBeginDrag) Safely("OnBeginDrag", [&] { dynamic_cast<IBeginDragHandler*>(c)->OnBeginDrag(data); });
      });
      // A drag taken by another object (a scroll view over its tiles) cancels the press.
      if (p.press && p.press.get() != p.drag.get()) {
        // Sends the up event now, since the press is forgotten below and the release will no
        // longer reach this object. When one object holds both press and drag, this is skipped and
        // a click stays possible.
        SendPointerUp(p.press.get(), data);
        p.eligibleForClick = false;
        p.press = nullptr;
        p.rawPress = nullptr;
      }
    }
    if (p.dragging && p.drag) {
      PointerEventData data = MakeData(pos, delta);
      ForEach(p.drag.get(), kDragMask, [&](Component* c, uint32_t f) {
        if (f & kScrollRect) static_cast<ScrollRect*>(c)->OnDrag(data);
        if (f & kDrag) Safely("OnDrag", [&] { dynamic_cast<IDragHandler*>(c)->OnDrag(data); });
      });
    }
    // Press feedback only while the pointer is still over the pressed control.
    if (Selectable* s = p.pressedSelectable.get()) {
      GameObject* over = TopmostAt(pos);
      bool inside = false;
      // The topmost object may be a child, such as a label, so its parents are searched for the
      // control. Sliding back onto the control sets the flag again.
      for (GameObject* g = over; g && !inside; g = g->parentObject()) inside = g == s->gameObject();
      s->pressed_ = inside;
    }
  }

  static void PointerUp(Vector2 pos, Vector2 delta) {
    PointerState& p = g_pointer;
    PointerEventData data = MakeData(pos, delta);
    GameObject* press = p.press.get();
    SendPointerUp(press, data);
    // Tested after the up handlers, so it sees what they changed. A click needs the release to
    // climb to the same object as the press: from label to icon of one button counts, sliding to
    // its neighbour does not.
    GameObject* over = TopmostAt(pos);
    if (press && p.eligibleForClick && FindHandler(over, kClickMask) == press) SendClick(press, data);
    if (p.dragging) {
      ForEach(p.drag.get(), kEndDragMask, [&](Component* c, uint32_t f) {
        if (f & kScrollRect) static_cast<ScrollRect*>(c)->OnEndDrag();
        if (f & kEndDrag) Safely("OnEndDrag", [&] { dynamic_cast<IEndDragHandler*>(c)->OnEndDrag(data); });
      });
    }
    Vector2 last = pos;
    p = PointerState{};
    // The position survives the reset so that the next frame's delta is measured from here and not
    // taken as zero.
    p.hasLast = true;
    p.lastPosition = last;
  }
};


std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) {
  std::vector<RaycastResult> out;
  Walker w;
  w.mode = Mode::Hit;
  w.layers = &g_layers;
  w.hits = &g_hits;
  g_hits.clear();
  w.cam = Camera::main();
  w.point = w.cam->ScreenToWorldPoint(Vector3(screen)).xy();
  w.Run();
  if (g_hits.empty()) return out;
  // Depth: position in the draw order of the whole frame.
  const auto& sorted = SortLayers(w.nLayers);
  g_offsets.resize(w.nLayers);
  int total = 0;
  for (int li : sorted) {
    // Each layer starts where the layers below end: with 3 graphics below and 2 above, the offsets
    // are 0 and 3, and the upper layer's second graphic has depth 4.
    g_offsets[li] = total;
    total += g_layers[li].count;
  }
  for (auto& h : g_hits) h.depth = g_offsets[h.layer] + h.index;
  std::sort(g_hits.begin(), g_hits.end(), [](const Candidate& a, const Candidate& b) { return a.depth > b.depth; });
  out.reserve(g_hits.size());
  for (auto& h : g_hits) {
    if (!h.graphic->Raycast(w.point)) continue;
    out.push_back({h.graphic->gameObject(), h.graphic, g_layers[h.layer].order, h.depth});
  }
  return out;
}

std::vector<DrawItem> EventSystem::DrawList() {
  std::vector<DrawItem> out;
  Walker w;
  w.mode = Mode::Draw;
  w.layers = &g_layers;
  w.Run();
  size_t total = 0;
  for (int i = 0; i < w.nLayers; ++i) total += g_layers[i].items.size();
  out.reserve(total);
  // Bottom layer first, so the last item is the topmost; BackPress::TopmostPanel depends on that.
  for (int li : SortLayers(w.nLayers)) out.insert(out.end(), g_layers[li].items.begin(), g_layers[li].items.end());
  return out;
}

void EventSystem::UpdateCanvases() {
  Walker w;
  w.mode = Mode::Layout;
  w.layers = &g_layers;
  w.Run();
}

void EventSystem::Process() {
  PointerState& p = g_pointer;
  Vector2 pos = Input::mousePosition().xy();
  // Without a previous position there is no movement, which avoids a jump from the origin on the
  // first frame.
  Vector2 delta = p.hasLast ? pos - p.lastPosition : Vector2{};
  bool pressedNow = Input::GetMouseButtonDown(0);
  if (pressedNow) {
    Dispatch::PointerDown(pos);
  } else if (p.down) {
    p.lastPosition = pos;
    p.hasLast = true;
    if (delta.x != 0 || delta.y != 0) Dispatch::PointerMove(pos, delta);
  } else {
    p.lastPosition = pos;
    p.hasLast = true;
  }
  // A release is ignored unless a press was dispatched and is still held, which Reset may have
  // cleared in between. The move ran first, so a drag gets its last step before it ends.
  if (Input::GetMouseButtonUp(0) && g_pointer.down) Dispatch::PointerUp(pos, delta);

  float wheel = Input::mouseScrollDelta().y;
  if (wheel != 0) {
    GameObject* target = FindHandler(TopmostAt(pos), kScrollMask);
    PointerEventData data = Dispatch::MakeData(pos, {});
    ForEach(target, kScrollMask, [&](Component* c, uint32_t f) {
      if (f & kScrollRect) static_cast<ScrollRect*>(c)->OnScroll(wheel);
      if (f & kScroll) Safely("OnScroll", [&] { dynamic_cast<IScrollHandler*>(c)->OnScroll(data, wheel); });
    });
  }
}

GameObject* EventSystem::currentSelected() { return g_selected.get(); }

void EventSystem::SetSelected(GameObject* go) {
  GameObject* cur = g_selected.get();
  if (cur == go) return;
  // Changed before the old field is deactivated, so code run by that already reads the new
  // selection.
  g_selected = go;
  if (cur)
    ForEach(cur, kInputField, [](Component* c, uint32_t) {
      auto* field = static_cast<InputField*>(c);
      if (field->isFocused()) field->DeactivateInputField();
    });
}

Vector2 EventSystem::WorldToScreen(Vector3 world) { return Camera::main()->WorldToScreenPoint(world).xy(); }
Vector3 EventSystem::ScreenToWorld(Vector2 screen) { return Camera::main()->ScreenToWorldPoint(Vector3(screen)); }

void EventSystem::Reset() {
  if (auto* s = g_pointer.pressedSelectable.get()) s->pressed_ = false;
  g_pointer = PointerState{};
  g_selected = nullptr;
}

// ---------------------------------------------------------------- Ui

namespace Ui {

void Install() {
  if (!Engine::Exists()) throw std::logic_error("Ui::Install needs an Engine");
  // A second call for the same engine returns before the resets, so a press in progress is not
  // lost.
  if (Engine::Current().HasSystem(&g_system)) return;
  // A new engine: nothing of the last one's pointer or queued input carries over.
  InputQueue::Reset();
  EventSystem::Reset();
  BackPress::Reset();
  Engine::Current().AddSystem(&g_system);
}

void Uninstall() {
  if (Engine::Exists()) Engine::Current().RemoveSystem(&g_system);
  EventSystem::Reset();
}

GameObject* CreateCanvas(const std::string& name, float matchWidthOrHeight, int sortingOrder) {
  GameObject* go = GameObject::Create(name, static_cast<Transform*>(nullptr));
  go->SetLayer(Layers::UI);
  go->transform().SetIsRect(true);
  auto* canvas = go->AddComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->matchWidthOrHeight = matchWidthOrHeight;
  go->AddComponent<GraphicRaycaster>();
  // Laid out at once, so the canvas has its size before the next frame's UpdateCanvases and
  // children can be placed against it.
  LayoutRootCanvas(canvas, Camera::main());
  return go;
}

}  // namespace Ui
