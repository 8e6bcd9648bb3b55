#pragma once
// The update prompt: shown while the device is online and remote configuration announces a newer
// version than this one; its button opens the app's store page.
#include <string>

#include "platform/core/object.h"

class UpdateCheck : public Behaviour {
 public:
  GameObject* updatePanel = nullptr;

  UpdateCheck();
  void Start() override;
  void UpdateClick();
  // A version string as a decimal number: "1.5" and "1.5.2" are 1.5; 0 when it is not one
  // ("beta", "", "1.5.x").
  static double ParseVersion(const std::string& text);
};
