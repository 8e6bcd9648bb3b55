#pragma once
// Shows a backdrop object exactly while this object is shown. For a text that needs a background
// larger than its own box: the backdrop is an earlier sibling, so it draws first, under the text.
#include "platform/core/object.h"

class PairedBackdrop : public Behaviour {
 public:
  Ref<GameObject> backdrop;

  void OnEnable() override;
  void OnDisable() override;
};
