#pragma once
// Drives the demo screen: counts taps on CountButton, quits on QuitButton, pulses the title.
#include "platform/core/coroutine.h"
#include "platform/core/object.h"

class Text;

class DemoController : public Behaviour {
 public:
  Text* title = nullptr;
  Text* counterText = nullptr;

  int count() const { return count_; }
  void OnClickCount();
  void OnClickQuit();

  void Awake() override;
  void Start() override;
  void OnApplicationQuit() override;

 private:
  void ShowCount();
  Coroutine PulseTitle();
  int count_ = 0;
};
