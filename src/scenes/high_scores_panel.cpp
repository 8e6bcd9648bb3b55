#include "scenes/high_scores_panel.h"

#include <string>

#include "legacy_board/display_highscores.h"
#include "legacy_board/high_scores.h"
#include "legacy_board/save_score.h"
#include "platform/storage/prefs.h"
#include "scenes/ui_kit.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

using namespace UiKit;

namespace {

constexpr int kRows = 10;

void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}

}  // namespace

GameObject* MakeHighScoresPanel(Transform* parent) {
  Panel p = MakePanel(parent, "HighScoresPanel", {900, 1500}, "High Scores");
  Transform* card = &p.card->transform();

  // The three parts share the panel's object, as the client finds its list there.
  auto* display = p.root->AddComponent<DisplayHighscores>();
  p.root->AddComponent<HighScores>();
  auto* save = p.root->AddComponent<SaveScore>();

  GameObject* rows = Place(GameObject::Create("Rows", card), Anchor::Top, {780, 900}, {0, -200});
  rows->transform().SetPivot({0.5f, 1.f});
  const float rowHeight = 90;
  for (int i = 0; i < kRows; ++i) {
    GameObject* row = Place(GameObject::Create("Row" + std::to_string(i + 1), &rows->transform()), Anchor::Top,
                            {780, rowHeight}, {0, -i * rowHeight});
    row->transform().SetPivot({0.5f, 1.f});
    display->rNames.push_back(MakeText(&row->transform(), "Name", "", Anchor::Left, {560, rowHeight}, {0, 0},
                                       TextStyle{42, Palette::Ink, false, TextAnchor::MiddleLeft, true}));
    display->rNames.back()->transform().SetPivot({0.f, 0.5f});
    display->rScores.push_back(MakeText(&row->transform(), "Score", "", Anchor::Right, {200, rowHeight}, {0, 0},
                                        TextStyle{42, Palette::Ink, true, TextAnchor::MiddleRight, true}));
    display->rScores.back()->transform().SetPivot({1.f, 0.5f});
  }

  // Without a configured board the rows stay empty and this says why.
  display->notAvailable =
      MakeText(card, "NotAvailable",
               std::string(DisplayHighscores::kNotAvailable) + ": this game has no score board set up.",
               Anchor::Top, {740, 300}, {0, -400}, TextStyle{46, Palette::Ink, false, TextAnchor::MiddleCenter, true})
          ->gameObject();
  display->notAvailable->SetActive(false);

  std::string name = PlayerPrefs::GetString(PrefKeys::My_Name, "");
  if (name.empty()) name = "Player";
  save->myName = MakeText(card, "PlayerName", name, Anchor::Bottom, {780, 70}, {0, 330},
                          TextStyle{40, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  save->sillyMeme = MakeText(card, "CurrentScore", std::to_string(PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT, 0)),
                             Anchor::Bottom, {780, 70}, {0, 260},
                             TextStyle{40, Palette::Ink, false, TextAnchor::MiddleCenter, true});
  save->myScore = MakeText(card, "BestScore", "", Anchor::Bottom, {780, 70}, {0, 190},
                           TextStyle{44, Palette::Accent, true, TextAnchor::MiddleCenter, true});

  Button* send = MakeButton(card, "SendScore", Anchor::Bottom, {420, 130}, {0, 50},
                            LabelStyle("Send score", "", Palette::Good));
  display->sendButton = send;
  BindClick(send, [save] {
    Click();
    save->SendScore();
  }, save);

  Button* close = MakeButton(card, "Close", Anchor::TopRight, {100, 100}, {30, 30}, IconStyle("close", Palette::Bad));
  Ref<GameObject> panel(p.root);
  auto hide = [panel] {
    Click();
    if (GameObject* go = panel.get()) go->SetActive(false);
  };
  BindClick(close, hide);
  CloseOnBack(p.root, hide);
  return p.root;
}
