#pragma once
// Removes its object after Destroy_Time seconds.
#include "platform/core/object.h"

class Self_Destory : public Behaviour {
 public:
  float Destroy_Time = 1;

  Self_Destory();
  void Start() override;
  void DestroySelfNow();
};
