#include "state/setting_screen.h"

#include <iterator>

#include "gameplay/gameplay.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace {
void Click() {
  if (Sound_Manager::instance) Sound_Manager::instance->PlayOnshootSound(Sound_Manager::instance->buttonClick);
}
bool OnGameplay() { return SceneManager::GetActiveScene().name() == "Gameplay"; }
int Flip(const char* key) {
  int v = PlayerPrefs::GetInt(key, 0) == 1 ? 0 : 1;
  PlayerPrefs::SetInt(key, v);
  return v;
}
}  // namespace

SettingScreen::SettingScreen() {
  RegisterHandler("OnClickSoundbtn", [this] { OnClickSoundbtn(); });
  RegisterHandler("OnClickMusicbtn", [this] { OnClickMusicbtn(); });
  RegisterHandler("OnClickVibbtn", [this] { OnClickVibbtn(); });
  RegisterHandler("OnClickRelaxedbtn", [this] { OnClickRelaxedbtn(); });
  RegisterHandler("OnClickMotionbtn", [this] { OnClickMotionbtn(); });
  RegisterHandler("OnClickTextSizebtn", [this] { OnClickTextSizebtn(); });
  RegisterHandler("OnClickClose", [this] { OnClickClose(); });
  RegisterHandler("DisablePopup", [this] { DisablePopup(); });
  RegisterHandler("ClickHomeButton", [this] { ClickHomeButton(); });
  RegisterHandler("ReactiveMenu", [this] { ReactiveMenu(); });
}

void SettingScreen::OnEnable() {
  if (openAnimation) openAnimation->Rebind();
  auto look = [this](Image* img, const char* key) {
    int v = PlayerPrefs::GetInt(key, 0);
    if (img && v >= 0 && v <= 1) img->sprite = on_off[v];
  };
  look(sound_img, PrefKeys::Sound);
  look(vib_img, PrefKeys::Vib);
  look(music_img, PrefKeys::Music);
  ShowIcons();
  ShowAccessibility();
}

int SettingScreen::TextSizePercent() {
  const int stored = PlayerPrefs::GetInt(PrefKeys::TextSize, 100);
  for (int size : kTextSizes)
    if (size == stored) return size;
  return 100;  // anything else stored reads as the normal size
}

bool SettingScreen::RelaxedPlay() { return PlayerPrefs::GetInt(PrefKeys::RelaxedPlay, 0) == 1; }

void SettingScreen::ApplyAccessibility() {
  Text::sizeScale = TextSizePercent() / 100.f;
  Animator::reducedMotion = PlayerPrefs::GetInt(PrefKeys::ReducedMotion, 0) == 1;
}

void SettingScreen::ShowAccessibility() {
  if (relaxed_img) relaxed_img->sprite = on_off[RelaxedPlay() ? 1 : 0];
  if (motion_img) motion_img->sprite = on_off[PlayerPrefs::GetInt(PrefKeys::ReducedMotion, 0) == 1 ? 1 : 0];
  if (textSizeText) textSizeText->text = std::to_string(TextSizePercent()) + " %";
}

void SettingScreen::OnClickRelaxedbtn() {
  Click();
  Flip(PrefKeys::RelaxedPlay);
  ShowAccessibility();
}

void SettingScreen::OnClickMotionbtn() {
  Click();
  Flip(PrefKeys::ReducedMotion);
  ApplyAccessibility();
  ShowAccessibility();
}

void SettingScreen::OnClickTextSizebtn() {
  Click();
  const int current = TextSizePercent();
  int next = kTextSizes[0];
  for (size_t i = 0; i + 1 < std::size(kTextSizes); ++i)
    if (kTextSizes[i] == current) next = kTextSizes[i + 1];
  PlayerPrefs::SetInt(PrefKeys::TextSize, next);
  ApplyAccessibility();
  ShowAccessibility();
}

// The icons say the same as the switches, so an off sound reads as off at a glance.
void SettingScreen::ShowIcons() {
  auto show = [](RowIcon& icon, const char* key) {
    if (!icon.image) return;
    const SpritePtr& look = PlayerPrefs::GetInt(key, 0) == 1 ? icon.on : icon.off;
    if (look) icon.image->sprite = look;
  };
  show(sound_icon, PrefKeys::Sound);
  show(music_icon, PrefKeys::Music);
  show(vib_icon, PrefKeys::Vib);
}

void SettingScreen::OnClickSoundbtn() {
  Click();  // with the old setting
  int v = Flip(PrefKeys::Sound);
  if (sound_img) sound_img->sprite = on_off[v];
  ShowIcons();
}

void SettingScreen::OnClickMusicbtn() {
  Click();
  int v = Flip(PrefKeys::Music);
  if (music_img) music_img->sprite = on_off[v];
  if (Sound_Manager::instance) Sound_Manager::instance->MuteSounds();
  ShowIcons();
}

void SettingScreen::OnClickVibbtn() {
  Click();
  if (PlayerPrefs::GetInt(PrefKeys::Vib, 0) == 1) {
    PlayerPrefs::SetInt(PrefKeys::Vib, 0);
  } else {
    PlayerPrefs::SetInt(PrefKeys::Vib, 1);
    Device::Vibrate();
  }
  if (vib_img) vib_img->sprite = on_off[PlayerPrefs::GetInt(PrefKeys::Vib, 0)];
  ShowIcons();
}

void SettingScreen::OnClickClose() {
  Click();
  if (OnGameplay()) Invoke("DisablePopup", 0.3f);
  else DisablePopup();
}

void SettingScreen::DisablePopup() {
  if (OnGameplay() && Gameplay::instance) Gameplay::instance->IsSetting = false;
  gameObject()->SetActive(false);
}

void SettingScreen::ClickHomeButton() { SceneManager::LoadScene("LevelSelection"); }

void SettingScreen::ReactiveMenu() {
  Scene& scene = SceneManager::GetActiveScene();
  if (scene.name() != "MainMenu") return;
  // The menu's screen object sits in a room above this one: it is reached by its handler's name.
  for (GameObject* root : scene.GetRootGameObjects())
    for (const auto& c : root->components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->HasHandler("OnClick_BackBtn")) {
        b->CallHandler("OnClick_BackBtn");
        return;
      }
}
