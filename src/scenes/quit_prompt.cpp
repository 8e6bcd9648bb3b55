/*
 * Builds a hidden prompt whose ways out all play the click sound first. Yes then quits the
 * application, while No and the back press share one closure that only hides the panel, so the
 * same prompt can be shown again.
 */
#include "scenes/quit_prompt.h"

#include "platform/core/engine.h"
#include "scenes/ui_kit.h"
#include "state/sound_manager.h"

using namespace UiKit;

namespace {
void Click() {
  // Without a sound manager the click is silent and the buttons still work.
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}
}  // namespace

GameObject* MakeQuitPrompt(Transform* parent) {
  Panel p = MakePanel(parent, "QuitPrompt", {860, 640}, "Quit Twinpix?");
  Transform* card = &p.card->transform();
  MakeText(card, "Message", "Do you want to leave the game?", Anchor::Center, {740, 160}, {0, 10},
           TextStyle{46, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  Button* yes = MakeButton(card, "Yes", Anchor::Bottom, {340, 140}, {-190, 70}, LabelStyle("Yes", "", Palette::Bad));
  Button* no = MakeButton(card, "No", Anchor::Bottom, {340, 140}, {190, 70}, LabelStyle("No", "", Palette::Good));
  BindClick(yes, [] {
    Click();
    Application::Quit();
  });
  Ref<GameObject> panel(p.root);
  auto close = [panel] {
    Click();
    if (GameObject* go = panel.get()) go->SetActive(false);
  };
  BindClick(no, close);
  CloseOnBack(p.root, close);
  return p.root;
}
