#include "shell/tutorial_manager.h"

#include "platform/ui/ui.h"
#include "shell/mainmenu.h"
#include "state/sound_manager.h"

namespace {
void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}
void Show(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

TutorialManager::TutorialManager() {
  RegisterHandler("startTutorial", [this] { startTutorial(); });
  RegisterHandler("OnClick_firtsbtn", [this] { OnClick_firtsbtn(); });
  RegisterHandler("OnClick_secondbtn", [this] { OnClick_secondbtn(); });
  RegisterHandler("OnClick_Thirdbtn", [this] { OnClick_Thirdbtn(); });
  RegisterHandler("OnClick_Fourthbtn", [this] { OnClick_Fourthbtn(); });
  RegisterHandler("Goback", [this] { Goback(); });
}

void TutorialManager::OnEnable() {
  for (GameObject* go : {firstbtn, secondbtn, Thirdbtn, forthbtn, oneFingre, twofingure, Threefingure, fourFingure,
                         end_Tutorial, firstSpot, firstSpot_2, secondSpot, secondSpot_2})
    Show(go, false);
  if (myanim) myanim->SetEnabled(false);
  CancelInvoke();
  Invoke("startTutorial", 1.f);
}

void TutorialManager::startTutorial() {
  if (myanim) {
    myanim->SetEnabled(true);
    myanim->Rebind();
  }
  Show(oneFingre, true);
  Show(firstbtn, true);
}

void TutorialManager::OnClick_firtsbtn() {
  Click();
  if (myanim) myanim->SetTrigger("second");
  Show(firstSpot, true);
  Show(firstSpot_2, true);
  Show(oneFingre, false);
  Show(firstbtn, false);
  Show(secondbtn, true);
  Show(twofingure, true);
}

void TutorialManager::OnClick_secondbtn() {
  Click();
  if (myanim) myanim->SetTrigger("third");
  Show(secondSpot, true);
  Show(secondSpot_2, true);
  Show(twofingure, false);
  Show(secondbtn, false);
  Show(Thirdbtn, true);
  Show(Threefingure, true);
}

void TutorialManager::OnClick_Thirdbtn() {
  Click();
  Show(Threefingure, false);
  Show(Thirdbtn, false);
  if (myanim) myanim->SetTrigger("Fourth");
  Show(forthbtn, true);
  Show(fourFingure, true);
  Show(secondSpot, true);
  Show(firstSpot, true);
}

void TutorialManager::OnClick_Fourthbtn() {
  Click();
  Show(fourFingure, false);
  Show(forthbtn, false);
  if (myanim) myanim->SetEnabled(false);
  Show(end_Tutorial, true);
  Invoke("Goback", 5.f);
}

void TutorialManager::Goback() {
  // The menu shows its own panel; the tutorial page it sat on goes with it.
  if (Mainmenu* menu = Mainmenu::instance.get()) {
    menu->CloseAllMenus();
    menu->OnClick_BackBtn();
  }
}
