#pragma once
// The store panel of the main menu: browse the colour themes, preview one and apply it; the hint
// count and the diamond balance; side sections switched from its side menu.
#include <vector>

#include "platform/core/math_types.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Animator;
class Image;
class Text;

// Where and how large a theme's preview is drawn.
struct ThemesPos {
  Vector2 pos;
  Vector2 scale{1, 1};
};

class Store : public Behaviour {
 public:
  static Ref<Store> instance;

  std::vector<ThemesPos> Preview_Pos;
  std::vector<SpritePtr> Preview_sprites;
  GameObject* preview_popup = nullptr;
  GameObject* MAsk_ThemePopup = nullptr;
  Image* PreviewImage = nullptr;
  GameObject* UnLock_UI = nullptr;
  int Selected_index = 0;
  Text* HintsCounter = nullptr;
  GameObject* infiniteCounter = nullptr;
  Text* DiamondCurrency = nullptr;
  std::vector<GameObject*> SideMenus;
  std::vector<GameObject*> AppliedMarks;  // one per theme tile; the applied theme's is shown
  Animator* Store_btn_anim = nullptr;

  Store();
  void OnEnable() override;

  void OnClick_SelectedTheme(GameObject* obj);
  void ShowAppliedTheme();
  void OnClick_Close_PreviewPopup();
  void OnClickApplybutton();
  void MainButtonsCalls(int btn_number);
  void CloseSideMenu();
  void Soundonly();
  void UpdateCurrency();
};
