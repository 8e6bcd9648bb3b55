#pragma once
// Pointer, touch, wheel and key input of the current frame, fed by SDL events or a script.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math_types.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // screen pixels, y up
  Vector2 deltaPosition;  // movement this frame
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Button 0 is the left mouse button or the first touch.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static Vector3 mousePosition();  // screen pixels, y up
  static Vector2 mouseScrollDelta();
  static int touchCount();
  static Touch GetTouch(int index);
  static bool GetKeyDown(const std::string& key);  // SDL key names: "Escape", "Return", "Backspace"
  // The back press: Esc on the desktop or the back key on Android ("AC Back"); both in one frame
  // are one press.
  static bool GetBackDown();
  static const std::string& inputString();         // text typed this frame
  // Files dropped onto the window this frame, as paths.
  static const std::vector<std::string>& droppedFiles();
};

// The producer side: events collected between frames, applied at the frame's input phase.
// A press and its release in the same frame are spread over two frames, so each is seen.
class InputQueue {
 public:
  static void MouseDown(Vector2 screen);
  static void MouseMove(Vector2 screen);
  static void MouseUp(Vector2 screen);
  static void Wheel(float delta);
  static void TouchDown(int finger, Vector2 screen);
  static void TouchMove(int finger, Vector2 screen);
  static void TouchUp(int finger, Vector2 screen);
  static void Key(const std::string& key);
  static void Text(const std::string& utf8);
  static void DropFile(const std::string& path);
  // Called by the engine's input phase: advances the per-frame state.
  static void BeginFrame();
  static void Reset();
  // Events the input phase has applied so far: a change means the player did something.
  static uint64_t eventsApplied();
};
