#pragma once
// The settings panel: sound, music and vibration switches, and (on the menu's panel) relaxed play,
// the text size and reduced motion.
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
  // Optional: only the menu's panel has them.
  Image* relaxed_img = nullptr;
  Image* motion_img = nullptr;
  Text* textSizeText = nullptr;  // "125 %"

  // The text sizes offered, in percent.
  static constexpr int kTextSizes[] = {100, 125, 150};
  // The stored text size, one of kTextSizes.
  static int TextSizePercent();
  static bool RelaxedPlay();
  // Puts the stored text size and motion setting into effect for every screen.
  static void ApplyAccessibility();

  SettingScreen();
  void OnEnable() override;
  void OnClickSoundbtn();
  void OnClickMusicbtn();
  void OnClickVibbtn();
  void OnClickRelaxedbtn();
  void OnClickMotionbtn();
  void OnClickTextSizebtn();
  void OnClickClose();
  void DisablePopup();
  void ClickHomeButton();
  void ReactiveMenu();

 private:
  void ShowIcons();
  void ShowAccessibility();
};
