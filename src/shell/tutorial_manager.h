#pragma once
// The guided tutorial on the main menu's tutorial page: four steps over a sample puzzle, each
// shown with its pointing hand and button; then a closing panel and, 5 s later, back to the menu.
#include "platform/core/object.h"

class Animator;

class TutorialManager : public Behaviour {
 public:
  GameObject* firstbtn = nullptr;
  GameObject* secondbtn = nullptr;
  GameObject* Thirdbtn = nullptr;
  GameObject* forthbtn = nullptr;
  GameObject* oneFingre = nullptr;
  GameObject* twofingure = nullptr;
  GameObject* Threefingure = nullptr;
  GameObject* fourFingure = nullptr;
  GameObject* end_Tutorial = nullptr;
  Animator* myanim = nullptr;
  GameObject* firstSpot = nullptr;
  GameObject* firstSpot_2 = nullptr;
  GameObject* secondSpot = nullptr;
  GameObject* secondSpot_2 = nullptr;

  TutorialManager();
  // Each opening of the page runs the tutorial from its first step.
  void OnEnable() override;
  void startTutorial();
  void OnClick_firtsbtn();
  void OnClick_secondbtn();
  void OnClick_Thirdbtn();
  void OnClick_Fourthbtn();
  void Goback();
};
