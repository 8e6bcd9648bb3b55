#pragma once
// Applies the stored colour theme to a screen's backgrounds and buttons.
#include <vector>

#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"
#include "platform/ui/ui.h"

class Color_Setup : public Behaviour {
 public:
  static Ref<Color_Setup> instance;

  std::vector<Color> Themes_colors;
  std::vector<SpritePtr> bg_sps;
  std::vector<Image*> bgs;
  std::vector<Image*> buttons_bg;  // entries may be null
  int Selected_bg = 0;

  void Awake() override;
  void Start() override;
  void ChangeTheme();
  // Fills Themes_colors and bg_sps from the built-in theme data.
  void LoadBuiltInThemes();
};
