#pragma once
// A panel shown on the first visit only ("TutorialComplete").
#include "platform/core/object.h"

class InitialTutorial : public Behaviour {
 public:
  static constexpr const char* TUTORIAL_COMPLETED = "TutorialComplete";
  GameObject* tutorialPanel = nullptr;

  void Start() override;
  void ShowTutorialPanel();
};
