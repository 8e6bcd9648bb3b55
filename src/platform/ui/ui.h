#pragma once
// Interface elements: canvases, the scaler, images, texts, buttons, input fields, drop-downs,
// scroll views, masks, a small animator, and the event system with its hit test.
//
// Layout is pure math over Transform's rectangles, so hit testing works headless. A root canvas
// is laid out in front of the main camera: its rectangle is the screen in canvas units (screen
// pixels divided by the scale factor), its world scale maps canvas units to world units.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Canvas;
class Graphic;
struct PointerEventData;

class Canvas : public Behaviour {
 public:
  // A nested canvas with overrideSorting draws (and takes hits) by its own sortingOrder.
  bool overrideSorting = false;
  int sortingOrder = 0;
  bool isRootCanvas() const;
  Canvas* rootCanvas();
  float scaleFactor() const;  // screen pixels per canvas unit (root canvas)
  void SetScaleFactor(float f) { scaleFactor_ = f; }
  // Effective order: own sortingOrder when root or overriding, else the parent canvas's.
  int EffectiveSortingOrder();

 private:
  float scaleFactor_ = 1;
};

// Scales a root canvas to the screen: reference 1080x1920, matching width (0) or height (1).
class CanvasScaler : public Behaviour {
 public:
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;
  float ComputeScaleFactor(int screenW, int screenH) const;
};

// Lets the graphics of its canvas take hits.
class GraphicRaycaster : public Behaviour {};

// Clips drawing and hits of everything below it to its rectangle.
class RectMask2D : public Behaviour {};

class Graphic : public Behaviour {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  Canvas* canvas() const;  // nearest canvas above (or on) this object
  // Whether a world point is inside this graphic's rectangle.
  virtual bool Raycast(Vector2 world) const;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  SpritePtr sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // > 0: a sliced picture's borders are drawn at this many canvas units per picture pixel,
  // whatever the element's own scale, so a frame keeps its thickness on a zoomed picture.
  float borderScale = 0;
  // Drawn as a circle (a photo in an avatar ring): see CircleSprite. The round copy is made
  // once for each sprite set, when it is first drawn.
  bool circle = false;
  void SetNativeSize();
  // What the renderer draws: the sprite, or its round copy.
  const SpritePtr& DrawnSprite() const;

 private:
  mutable SpritePtr roundOf_;  // the sprite roundSprite_ was made from
  mutable SpritePtr roundSprite_;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
 public:
  std::string text;  // UTF-8
  int fontSize = 40;
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  // Shrinks the font (down to minSize) until the text fits its rectangle, wrapping at word breaks
  // when wrap is on; below minSize only when nothing else keeps it inside.
  bool bestFit = false;
  int minSize = 10;
  // With bestFit: keep the text on one line, shrinking down to minSize, and wrap only when even
  // that is too wide (labels: "Show me" is better smaller than broken in two).
  bool oneLineFirst = false;
  // With bestFit and oneLineFirst: a text too wide even at minSize is cut at minSize and ends in
  // "…", never wrapped (a player's name in a list row).
  bool ellipsis = false;
  // The player's text size for every text (1, 1.25, 1.5). Above 1 every text grows by it and shrinks
  // back to fit its box, never below the size it has at 1, so nothing leaves its box.
  static float sizeScale;
  // False for a text already as large as its place allows (a level tile's number).
  bool followsSizeScale = true;
  Text() { raycastTarget = false; }
};

class Selectable : public Behaviour {
 public:
  enum class Transition { None, ColorTint };
  bool interactable = true;
  Graphic* targetGraphic = nullptr;
  Transition transition = Transition::ColorTint;  // press feedback
  Color normalColor = Color::White();
  Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1);
  Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);
  bool pressed() const { return pressed_; }
  // Colour multiplier the renderer applies to targetGraphic.
  Color CurrentTint() const;
  void Awake() override;

 protected:
  friend class EventSystem;
  bool pressed_ = false;
};

class Button : public Selectable {
 public:
  Event onClick;  // press and release on the button
};

class InputField : public Selectable {
 public:
  std::string text;
  Text* textComponent = nullptr;
  Text* placeholder = nullptr;
  GameObject* caret = nullptr;  // marker shown while focused
  int characterLimit = 0;       // 0 = none
  EventT<const std::string&> onValueChanged;
  EventT<const std::string&> onEndEdit;
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  void SetTextWithoutNotify(const std::string& t);
  void Update() override;
  void OnDisable() override;  // loses focus quietly

 private:
  friend class EventSystem;
  void Refresh();
  void Insert(const std::string& utf8);
  void Backspace();
  bool focused_ = false;
};

class Dropdown : public Selectable {
 public:
  struct OptionData {
    std::string text;
    SpritePtr image;
  };
  std::vector<OptionData> options;
  Text* captionText = nullptr;
  Transform* templateList = nullptr;  // list panel shown while open (built by the dropdown)
  EventT<int> onValueChanged;
  int value() const { return value_; }
  void SetValue(int v);  // notifies only on a real change
  void SetValueWithoutNotify(int v);
  void RefreshShownValue();
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void Show();
  void Hide();
  bool isShown() const { return shown_; }
  void OnDisable() override;  // closes the list

 private:
  int value_ = 0;
  bool shown_ = false;
  GameObject* list_ = nullptr;
  Ref<GameObject> listRef_, blockerRef_;
};

class ScrollRect : public Behaviour {
 public:
  Transform* content = nullptr;
  Transform* viewport = nullptr;  // defaults to this object's rectangle
  bool horizontal = false;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 40;  // content units per wheel step
  Vector2 velocity;
  Vector2 normalizedPosition() const;  // 0..1; y = 1 at the top
  void SetNormalizedPosition(Vector2 p);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  void LateUpdate() override;

 private:
  friend class EventSystem;
  void OnInitializePotentialDrag();
  void OnBeginDrag(const PointerEventData& e);
  void OnDrag(const PointerEventData& e);
  void OnEndDrag();
  void OnScroll(float delta);
  Transform* View() const;
  // Content movement (local units of the content's parent) that brings it back inside the view.
  Vector2 ClampOffset() const;
  void MoveContent(Vector2 localDelta);
  bool dragging_ = false;
  Vector2 dragStartContent_, dragStartPointer_, prevContent_;
  bool hasPrev_ = false;
};

// Named states with a time curve; triggers move to a state and restart it.
class Animator : public Behaviour {
 public:
  struct State {
    std::string name;
    float duration = 0.3f;
    bool loop = false;
    // Applies the state at normalized time t (0..1) to the animated object.
    std::function<void(GameObject&, float t)> apply;
  };
  // Advance by real time instead of game time (keeps playing while the game is paused).
  bool useUnscaledTime = false;
  // The player asked for less motion: every state shows its resting pose at once (the end of a
  // one-shot, the start of a loop) and nothing keeps moving.
  static bool reducedMotion;
  // A looping state comes to rest at the end of the cycle in which it has moved this long
  // without input (seconds; 0 never rests): an idle screen then draws nothing new. The player's
  // next input sets it moving again from its resting pose.
  static float loopRestSeconds;
  // A state is still moving (false once a one-shot has ended, with reducedMotion, or while a
  // loop rests).
  bool running() const { return !current_.empty() && !settled_ && !resting_; }
  void AddState(State s, bool isDefault = false);
  // trigger name → state name
  void AddTrigger(const std::string& trigger, const std::string& state);
  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  void Play(const std::string& state, float normalizedTime = 0);
  // Back to the default state, from its start.
  void Rebind();
  const std::string& currentState() const { return current_; }
  float normalizedTime() const;
  void OnEnable() override;
  void Update() override;

  // Ready-made states.
  static State PopIn(const std::string& name = "Open", float duration = 0.25f);
  static State Pulse(const std::string& name = "Pulse", float period = 1.0f);
  static State FadeIn(const std::string& name = "FadeIn", float duration = 0.3f);

 private:
  std::vector<State> states_;
  std::map<std::string, std::string> triggers_;
  std::string default_, current_;
  float t_ = 0;
  bool settled_ = false;  // a finished one-shot state has been applied at its end
  bool resting_ = false;  // a loop stopped at its resting pose until the next input
  float moving_ = 0;      // seconds a loop has moved since it started or woke
  uint64_t inputSeen_ = 0;
  const State* Find(const std::string& name) const;
  void ApplyCurrent();
  void Settle();
};

struct PointerEventData {
  int pointerId = 0;
  Vector2 position;       // screen pixels, y up
  Vector2 pressPosition;
  Vector2 delta;
  GameObject* pointerPress = nullptr;
  GameObject* pointerDrag = nullptr;
  bool dragging = false;
};

// Implemented by any component that wants pointer events on its object.
class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
class IScrollHandler { public: virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&, float delta) = 0; };

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  int sortingOrder = 0;
  int depth = 0;  // draw order within the frame, higher = drawn later
};

// One graphic to draw, in order, with the world rectangle it is clipped to.
struct DrawItem {
  Graphic* graphic;
  Canvas* canvas;
  bool clipped;
  Rect clipWorld;
  bool hittable;  // its canvas has a GraphicRaycaster
  Rect rectWorld;  // the graphic's rectangle in world space, as laid out for this list
  int sortingOrder;  // order of the layer it is drawn in
};

class EventSystem {
 public:
  // Every graphic under a screen point that takes hits, topmost first. Ignores hidden objects,
  // disabled graphics and raycastTarget = false; respects masks and nested canvases.
  static std::vector<RaycastResult> RaycastAll(Vector2 screen);
  // Visible graphics in draw order (bottom first).
  static std::vector<DrawItem> DrawList();
  // Lays out root canvases for the current screen size and camera. Run each frame before
  // input and drawing (and by tests after changing the screen).
  static void UpdateCanvases();
  // Dispatches the frame's pointer input to elements: down/up/click/drag/scroll, buttons,
  // input focus, scroll views. Installed as an engine system by Ui::Install.
  static void Process();
  static GameObject* currentSelected();
  static void SetSelected(GameObject* go);
  // The screen point of a world point through the main camera, and back.
  static Vector2 WorldToScreen(Vector3 world);
  static Vector3 ScreenToWorld(Vector2 screen);
  // Pointer movement from the press after which a press becomes a drag (screen pixels).
  static constexpr float dragThreshold = 10;
  // Forgets the pointer's press, drag and the selection (a new engine, a test).
  static void Reset();

 private:
  struct Dispatch;
};

namespace Ui {
// Adds the interface's per-frame work (canvas layout, pointer dispatch) to the current engine.
void Install();
void Uninstall();
// A root canvas with scaler and raycaster, on the "UI" layer.
GameObject* CreateCanvas(const std::string& name, float matchWidthOrHeight = 0.5f, int sortingOrder = 0);
}  // namespace Ui
