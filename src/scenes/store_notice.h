#pragma once
// A small notice at the top of every screen, shown once when the device refuses to store the
// game's progress (a read-only folder, a full disk): the player learns it then, not at the next
// start when the progress is gone.
#include "platform/core/object.h"

class StoreNotice : public Behaviour {
 public:
  static constexpr float kShownSeconds = 6.f;
  static constexpr const char* kText = "Your progress can't be saved on this device.";

  Ref<GameObject> card;  // hidden until shown

  void Show();
  void Update() override;

 private:
  float left_ = 0;  // real seconds until it hides again
};

// Creates the hidden notice for the whole run and has the preference store call it.
void CreateStoreNotice();
