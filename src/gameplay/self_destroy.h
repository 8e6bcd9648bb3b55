#pragma once
// Removes its object after destroyTime seconds, unless the object has gained children by then.
#include "platform/core/object.h"

class SelfDestroy : public Behaviour {
 public:
  int destroyTime = 1;

  SelfDestroy();
  void Start() override;
  void Self_Destroy();
};
