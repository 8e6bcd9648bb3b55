#pragma once
// The settings panel: sound, music and vibration switches.
#include "platform/core/object.h"
#include "platform/media/sprite.h"
#include "platform/ui/ui.h"

class SettingScreen : public Behaviour {
 public:
  SpritePtr on_off[2];  // 0 = off look, 1 = on look
  Image* sound_img = nullptr;
  Image* music_img = nullptr;
  Image* vib_img = nullptr;
  Animator* openAnimation = nullptr;  // restarted each time the panel is shown
  // The pictures beside the switches, each with its off and on look (optional).
  struct RowIcon {
    Image* image = nullptr;
    SpritePtr off, on;
  };
  RowIcon sound_icon, music_icon, vib_icon;

  SettingScreen();
  void OnEnable() override;
  void OnClickSoundbtn();
  void OnClickMusicbtn();
  void OnClickVibbtn();
  void OnClickClose();
  void DisablePopup();
  void ClickHomeButton();
  void ReactiveMenu();

 private:
  void ShowIcons();
};
