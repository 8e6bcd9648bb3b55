/*
 * Shows a card for a few seconds when the preference store reports a failed write. The write-error
 * handler calls Show, which starts a countdown; Update runs it down and hides the card.
 */
#include "scenes/store_notice.h"

#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "scenes/ui_kit.h"

namespace {
// Above every screen; the full-screen ad overlay draws above it.
constexpr int kSortingOrder = 900;
}  // namespace

void StoreNotice::Show() {
  // A further failure while the card is up restarts the full 6 seconds.
  left_ = kShownSeconds;
  if (GameObject* c = card.get()) c->SetActive(true);
}

void StoreNotice::Update() {
  if (left_ <= 0) return;
  // Unscaled time keeps the countdown running while the game's time scale is zero.
  left_ -= Time::unscaledDeltaTime();
  if (left_ <= 0)
    if (GameObject* c = card.get()) c->SetActive(false);
}

void CreateStoreNotice() {
  using namespace UiKit;
  GameObject* root = Ui::CreateCanvas("StoreNotice", 0.f, kSortingOrder);
  SceneManager::DontDestroyOnLoad(root);
  // The component sits on the root, not on the card, so hiding the card does not stop Update.
  auto* notice = root->AddComponent<StoreNotice>();
  GameObject* card = Place(GameObject::Create("Card", root), Anchor::Top, {960, 150}, {0, -kTopBarHeight - 100});
  AddImage(card, "panel", Palette::Bad, Palette::Bad);  // takes no taps: the game below goes on
  AddText(Stretch(GameObject::Create("Text", card), 30, 10, 30, 10), StoreNotice::kText, Light(44));
  card->SetActive(false);
  notice->card = card;
  Ref<StoreNotice> ref(notice);
  PlayerPrefs::SetWriteErrorHandler([ref](const std::string&) {
    if (StoreNotice* n = ref.get()) n->Show();
  });
}
