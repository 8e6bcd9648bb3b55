#pragma once
// The screen in pixels (y up, origin bottom-left) and the main camera's world.
#include "platform/core/math_types.h"
#include "platform/core/object.h"

class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int w, int h);
};

// Orthographic camera: the world it shows is orthographicSize * 2 units high, centred on its
// position. Interface canvases are laid out in front of it ("screen space, camera").
class Camera : public Behaviour {
 public:
  float orthographicSize = 5;
  Color backgroundColor = Color::Hex(0x202030);
  static Camera* main();  // the first enabled camera in the loaded screens, else a default one
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  float WorldUnitsPerPixel() const;
  // World position of the camera ((0,0,0) for the default one).
  Vector3 Position() const;
  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;
};
