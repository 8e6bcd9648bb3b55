#include "shell/initial_tutorial.h"

#include "platform/storage/prefs.h"

void InitialTutorial::Start() {
  if (PlayerPrefs::GetInt(TUTORIAL_COMPLETED, 0) == 0) ShowTutorialPanel();
  else if (tutorialPanel) tutorialPanel->SetActive(false);
}

void InitialTutorial::ShowTutorialPanel() {
  if (tutorialPanel) tutorialPanel->SetActive(true);
  PlayerPrefs::SetInt(TUTORIAL_COMPLETED, 1);
}
