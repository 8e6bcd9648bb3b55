#include "shell/store.h"

#include <charconv>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/color_setup.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

Ref<Store> Store::instance;

namespace {
void Click() {
  if (Sound_Manager* s = Sound_Manager::instance.get()) s->PlayOnshootSound(s->buttonClick);
}
// Above this many hints the store shows the infinite sign.
constexpr int kInfiniteHints = 5000;
}  // namespace

Store::Store() {
  RegisterHandler("OnClick_Close_PreviewPopup", [this] { OnClick_Close_PreviewPopup(); });
  RegisterHandler("OnClickApplybutton", [this] { OnClickApplybutton(); });
  RegisterHandler("CloseSideMenu", [this] { CloseSideMenu(); });
  RegisterHandler("Soundonly", [this] { Soundonly(); });
  RegisterHandler("UpdateCurrency", [this] { UpdateCurrency(); });
}

void Store::OnEnable() {
  instance = this;
  ShowAppliedTheme();
  int hints = PlayerPrefs::GetInt(PrefKeys::HintsCount, 0);
  if (HintsCounter) {
    HintsCounter->text = std::to_string(hints);
    HintsCounter->gameObject()->SetActive(true);
  }
  if (infiniteCounter) infiniteCounter->SetActive(false);
  if (hints > kInfiniteHints) {
    if (infiniteCounter) infiniteCounter->SetActive(true);
    if (HintsCounter) HintsCounter->gameObject()->SetActive(false);
  }
}

void Store::OnClick_SelectedTheme(GameObject* obj) {
  Click();
  if (!obj) return;
  const std::string& name = obj->name();
  int index = -1;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
  // A theme control is named by its index; anything else, or an index without a preview, is
  // a setup mistake: say so rather than open a preview of another theme.
  if (ec != std::errc() || end != name.data() + name.size() || index < 0 ||
      index >= static_cast<int>(Preview_sprites.size()) || index >= static_cast<int>(Preview_Pos.size())) {
    Log::Error("No theme preview for \"" + name + "\"");
    return;
  }
  Selected_index = index;
  if (preview_popup) preview_popup->SetActive(true);
  if (UnLock_UI) UnLock_UI->SetActive(true);
  if (PreviewImage) {
    PreviewImage->sprite = Preview_sprites[index];
    const ThemesPos& at = Preview_Pos[index];
    Transform& t = PreviewImage->transform();
    t.SetAnchoredPosition(at.pos);
    t.SetLocalScale(Vector3(at.scale.x, at.scale.y, 0));
  }
  if (MAsk_ThemePopup) MAsk_ThemePopup->SetActive(false);
}

void Store::OnClick_Close_PreviewPopup() {
  Click();
  if (preview_popup) preview_popup->SetActive(false);
  if (MAsk_ThemePopup) MAsk_ThemePopup->SetActive(true);
}

void Store::OnClickApplybutton() {
  Click();
  PlayerPrefs::SetInt(PrefKeys::Theme, Selected_index);
  if (Color_Setup* theme = Color_Setup::instance.get()) theme->ChangeTheme();
  ShowAppliedTheme();
  OnClick_Close_PreviewPopup();
}

void Store::ShowAppliedTheme() {
  const int applied = PlayerPrefs::GetInt(PrefKeys::Theme, 0);
  for (size_t i = 0; i < AppliedMarks.size(); ++i)
    if (AppliedMarks[i]) AppliedMarks[i]->SetActive(static_cast<int>(i) == applied);
}

void Store::MainButtonsCalls(int btn_number) {
  Click();
  if (SideMenus.empty()) return;
  GameObject* container = SideMenus[0] ? SideMenus[0]->parentObject() : nullptr;
  if (container && container->transform().anchoredPosition().x > -100 && Store_btn_anim) {
    Store_btn_anim->Rebind();
    GameObject* animated = Store_btn_anim->gameObject();
    animated->SetActive(false);
    animated->SetActive(true);
  }
  for (GameObject* menu : SideMenus)
    if (menu) menu->SetActive(false);
  if (btn_number >= 0 && btn_number < static_cast<int>(SideMenus.size()) && SideMenus[btn_number])
    SideMenus[btn_number]->SetActive(true);
}

void Store::CloseSideMenu() {
  Click();
  if (Store_btn_anim) Store_btn_anim->SetTrigger("Close");
}

void Store::Soundonly() { Click(); }

void Store::UpdateCurrency() {
  if (DiamondCurrency) DiamondCurrency->text = std::to_string(PlayerPrefs::GetInt(PrefKeys::diamonds, 0));
}
