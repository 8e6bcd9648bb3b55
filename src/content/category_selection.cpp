/*
 * Button handlers play the click, then load a scene or open the profile panel. The diamond count
 * and avatar are copied into the widgets in Start and do not follow later changes by themselves:
 * UpdateCurrency or ChangeAvatar must run again after the stored count or the sound manager's
 * avatar changes.
 */
#include "content/category_selection.h"

#include "content/category_manager.h"
#include "content/tablet_layout.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

Ref<CategorySelection> CategorySelection::instance;

namespace {
void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}
}  // namespace

CategorySelection::CategorySelection() {
  RegisterHandler("OnClickHomebtn", [this] { OnClickHomebtn(); });
  RegisterHandler("OpenProfileScreen", [this] { OpenProfileScreen(); });
  RegisterHandler("PlaySoundOnly", [this] { PlaySoundOnly(); });
  RegisterHandler("UpdateCurrency", [this] { UpdateCurrency(); });
  RegisterHandler("ChangeAvatar", [this] { ChangeAvatar(); });
}

void CategorySelection::Start() {
  TabletLayout::Apply(this, 0.6f);
  // Replaces any earlier value, so the screen started last is the one reached through instance.
  instance = this;
  UpdateCurrency();
  ChangeAvatar();
}

void CategorySelection::SelectCategory(const std::string& catName) {
  Click();
  // Set before the load is requested, so the next scene cannot read the previous choice.
  CategoryManager::currentCategory = catName;
  SceneManager::LoadScene("LevelSelection");
}

void CategorySelection::OnClickHomebtn() {
  Click();
  SceneManager::LoadScene("MainMenu");
}

void CategorySelection::OpenProfileScreen() {
  Click();
  if (profileScreen) profileScreen->SetActive(true);
}

void CategorySelection::PlaySoundOnly() { Click(); }

void CategorySelection::UpdateCurrency() {
  // With no stored balance the text reads "0".
  if (DiamondCurrency) DiamondCurrency->text = std::to_string(PlayerPrefs::GetInt(PrefKeys::diamonds, 0));
}

// A null avatar also leaves the images unchanged.
void CategorySelection::ChangeAvatar() {
  // Without a sound manager there is no avatar to show: the images keep what they have.
  if (Sound_Manager* s = Sound_Manager::instance.get())
    if (s->avatar) ChangeAvatar(s->avatar);
}

void CategorySelection::ChangeAvatar(const SpritePtr& picture) {
  for (Image* img : Display_Avatrs)
    if (img) img->sprite = picture;
}
