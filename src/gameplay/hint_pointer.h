#pragma once
// A marker that flies to the next counter slot and tints it with the theme colour.
#include "platform/core/math_types.h"
#include "platform/core/object.h"

class HintPointer : public Behaviour {
 public:
  Vector2 target;
  int target_index = 0;

  void Start() override;
  void Update() override;
};
