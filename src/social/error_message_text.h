#pragma once
// A short-lived error line of the profile form: shown for 2 s after the last failure.
#include "platform/core/object.h"

class ErrorMessageText : public Behaviour {
 public:
  GameObject* errorText = nullptr;
  ErrorMessageText();
  void Start() override;
  void ShowErrorMessage();
  void InvokeDisable();
};
