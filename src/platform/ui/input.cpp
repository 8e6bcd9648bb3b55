/*
 * Turns queued pointer, touch, wheel, key and text events into one snapshot per frame. Producers
 * append to a queue; BeginFrame clears the previous frame's edges, then feeds the queue to Apply
 * from the front until an event is refused. That event and those behind it stay queued, in order,
 * for the next frame. Input's getters only read the snapshot, so their answers hold until the next
 * BeginFrame or Reset. Everything sits in one shared State.
 */
#include "platform/ui/input.h"

#include <algorithm>
#include <strings.h>

namespace {

enum class Kind { MouseDown, MouseMove, MouseUp, Wheel, TouchDown, TouchMove, TouchUp, Key, Text };

struct QueuedEvent {
  Kind kind;
  int finger = 0;
  Vector2 pos;
  float value = 0;
  // Key name for Key, typed UTF-8 for Text, empty for the other kinds.
  std::string text;
};

// An ended touch stays listed for the rest of its frame, so GetTouch can report the Ended phase;
// the next BeginFrame removes it.
struct TouchState {
  Touch touch;
  Vector2 startOfFrame;  // position when this frame began (the press point for a new touch)
  bool beganThisFrame = false;
  bool endedThisFrame = false;
};

struct State {
  std::vector<QueuedEvent> queue;
  // Mouse button 0 (also driven by the first touch).
  Vector2 mouse;
  // held lasts from press to release, down and up for one frame. Apply never lets down and up both
  // be true in the same frame.
  bool held = false, down = false, up = false;
  int mirrorFinger = -1;  // finger driving button 0, -1 for none
  float wheel = 0;
  std::vector<TouchState> touches;
  std::vector<std::string> keys;
  std::string text;
  // Dropped files bypass the queue, so they keep no order against the other events and never wait
  // behind a refused one.
  std::vector<std::string> droppedPending, dropped;
  uint64_t applied = 0;  // events applied since the start (or the last Reset)
};

State& S() {
  static State s;
  return s;
}

// Skips touches that ended this frame. The pointer goes into the vector, so it must not be used
// after a touch is added or erased.
TouchState* FindTouch(State& s, int finger) {
  for (auto& t : s.touches)
    if (t.touch.fingerId == finger && !t.endedThisFrame) return &t;
  return nullptr;
}

bool EndedThisFrame(State& s, int finger) {
  for (auto& t : s.touches)
    if (t.touch.fingerId == finger && t.endedThisFrame) return true;
  return false;
}

// Keys whose order against typed text matters to an input field.
bool IsEditKey(const std::string& k) {
  return strcasecmp(k.c_str(), "Backspace") == 0 || strcasecmp(k.c_str(), "Return") == 0 ||
         strcasecmp(k.c_str(), "Keypad Enter") == 0;
}

void Push(QueuedEvent e) { S().queue.push_back(std::move(e)); }

// Applies one event; false when it has to wait for the next frame: it would undo a press or
// release made this frame, move a pointer pressed this frame (the press is seen where it
// happened), or repeat a key.
bool Apply(State& s, const QueuedEvent& e) {
  switch (e.kind) {
    case Kind::MouseDown:
      // Down, up, down queued together take three frames: the up waits while down is set, the
      // second down while up is set. If the button is already held, by a finger for instance, only
      // the position changes.
      if (s.up || s.held) {
        if (s.up) return false;
        s.mouse = e.pos;
        return true;
      }
      s.mouse = e.pos;
      s.held = s.down = true;
      return true;
    case Kind::MouseMove:
      if (s.down) return false;  // the press frame sees the press position
      s.mouse = e.pos;
      return true;
    case Kind::MouseUp:
      if (s.down) return false;
      s.mouse = e.pos;
      // While a finger drives button 0, a mouse release only moves the pointer. A release without
      // a press makes no up edge.
      if (s.held && s.mirrorFinger < 0) {
        s.held = false;
        s.up = true;
      }
      return true;
    case Kind::Wheel:
      s.wheel += e.value;
      return true;
    case Kind::TouchDown: {
      if (TouchState* t = FindTouch(s, e.finger)) {  // already down: treat as a move
        t->touch.position = e.pos;
        t->touch.deltaPosition = e.pos - t->startOfFrame;
        return true;
      }
      // Waiting keeps two entries with the same finger number out of one frame.
      if (EndedThisFrame(s, e.finger)) return false;
      // A touch drives button 0 only when the button is free and the list is empty; a touch that
      // ended this frame still counts.
      bool mirror = !s.held && s.touches.empty();
      if (mirror && s.up) return false;
      TouchState t;
      t.touch.fingerId = e.finger;
      t.touch.position = e.pos;
      t.touch.phase = TouchPhase::Began;
      t.startOfFrame = e.pos;
      t.beganThisFrame = true;
      s.touches.push_back(t);
      if (mirror) {
        s.mirrorFinger = e.finger;
        s.mouse = e.pos;
        s.held = s.down = true;
      }
      return true;
    }
    case Kind::TouchMove: {
      TouchState* t = FindTouch(s, e.finger);
      // An unknown finger's event is consumed without effect. Refusing it would block the queue
      // for good, since the next frame would refuse it again.
      if (!t) return true;
      if (t->beganThisFrame) return false;
      t->touch.position = e.pos;
      // Measured from the start of the frame, so moves add up: x from 100 to 105, then to 112,
      // gives 12, not 7.
      t->touch.deltaPosition = e.pos - t->startOfFrame;
      t->touch.phase = TouchPhase::Moved;
      if (s.mirrorFinger == e.finger) s.mouse = e.pos;
      return true;
    }
    case Kind::TouchUp: {
      TouchState* t = FindTouch(s, e.finger);
      if (!t) return true;
      if (t->beganThisFrame) return false;
      if (s.mirrorFinger == e.finger && s.down) return false;
      t->touch.position = e.pos;
      t->touch.deltaPosition = e.pos - t->startOfFrame;
      t->touch.phase = TouchPhase::Ended;
      t->endedThisFrame = true;
      if (s.mirrorFinger == e.finger) {
        s.mirrorFinger = -1;
        s.mouse = e.pos;
        s.held = false;
        s.up = true;
      }
      return true;
    }
    case Kind::Key:
      if (!s.text.empty() && IsEditKey(e.text)) return false;  // typed order: text first, the key next frame
      // A frame holds each key once, so three queued Backspaces take three frames and each one
      // counts.
      for (auto& k : s.keys)
        if (strcasecmp(k.c_str(), e.text.c_str()) == 0) return false;
      s.keys.push_back(e.text);
      return true;
    case Kind::Text:
      // The snapshot keeps no order between keys and text, so text typed after an edit key waits a
      // frame.
      for (auto& k : s.keys)
        if (IsEditKey(k)) return false;
      s.text += e.text;
      return true;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- Input

bool Input::GetMouseButtonDown(int button) { return button == 0 && S().down; }
bool Input::GetMouseButton(int button) { return button == 0 && S().held; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().up; }
Vector3 Input::mousePosition() { return Vector3(S().mouse); }
Vector2 Input::mouseScrollDelta() { return {0, S().wheel}; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
  auto& t = S().touches;
  // Out of range gives a default Touch, whose phase is Began; check touchCount first.
  if (index < 0 || index >= static_cast<int>(t.size())) return {};
  return t[index].touch;
}
bool Input::GetKeyDown(const std::string& key) {
  for (auto& k : S().keys)
    if (strcasecmp(k.c_str(), key.c_str()) == 0) return true;
  return false;
}
bool Input::GetBackDown() { return GetKeyDown("Escape") || GetKeyDown("AC Back"); }
const std::string& Input::inputString() { return S().text; }
const std::vector<std::string>& Input::droppedFiles() { return S().dropped; }

// ---------------------------------------------------------------- InputQueue

void InputQueue::MouseDown(Vector2 p) { Push({Kind::MouseDown, 0, p, 0, {}}); }
void InputQueue::MouseMove(Vector2 p) { Push({Kind::MouseMove, 0, p, 0, {}}); }
void InputQueue::MouseUp(Vector2 p) { Push({Kind::MouseUp, 0, p, 0, {}}); }
void InputQueue::Wheel(float d) { Push({Kind::Wheel, 0, {}, d, {}}); }
void InputQueue::TouchDown(int f, Vector2 p) { Push({Kind::TouchDown, f, p, 0, {}}); }
void InputQueue::TouchMove(int f, Vector2 p) { Push({Kind::TouchMove, f, p, 0, {}}); }
void InputQueue::TouchUp(int f, Vector2 p) { Push({Kind::TouchUp, f, p, 0, {}}); }
void InputQueue::Key(const std::string& key) { Push({Kind::Key, 0, {}, 0, key}); }
void InputQueue::Text(const std::string& utf8) {
  // An empty text would still count in eventsApplied and pass for player input.
  if (!utf8.empty()) Push({Kind::Text, 0, {}, 0, utf8});
}

void InputQueue::DropFile(const std::string& path) {
  if (!path.empty()) S().droppedPending.push_back(path);
}

void InputQueue::BeginFrame() {
  State& s = S();
  s.dropped.clear();
  s.dropped.swap(s.droppedPending);
  // Last frame's edges are over.
  s.down = s.up = false;
  s.wheel = 0;
  s.keys.clear();
  s.text.clear();
  // Must run before the queue is applied: an ended entry left here would make a new press of that
  // finger wait.
  std::erase_if(s.touches, [](const TouchState& t) { return t.endedThisFrame; });
  for (auto& t : s.touches) {
    t.beganThisFrame = false;
    t.startOfFrame = t.touch.position;
    t.touch.deltaPosition = {};
    t.touch.phase = TouchPhase::Stationary;
  }
  size_t i = 0;
  // Stops at the first refusal, so later events cannot overtake it. With the edges just cleared
  // the first event is always accepted, so a waiting queue shrinks every frame.
  for (; i < s.queue.size(); ++i)
    if (!Apply(s, s.queue[i])) break;
  s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(i));
  // Counts events in the frame they take effect: two applied before a refusal plus one dropped
  // file add 3.
  s.applied += i + s.dropped.size();
}

uint64_t InputQueue::eventsApplied() { return S().applied; }

void InputQueue::Reset() {
  State& s = S();
  // Also discards queued events and zeroes the applied count; a held button is let go without an
  // up edge.
  s = State{};
}
