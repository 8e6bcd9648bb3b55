#pragma once
// The screen object of "CategorySelection": picks the category for the run, shows the diamond
// balance and the avatar, and leads to the profile panel and the main menu.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Image;
class Text;

class CategorySelection : public Behaviour {
 public:
  static Ref<CategorySelection> instance;

  GameObject* profileScreen = nullptr;
  std::vector<Image*> Display_Avatrs;
  Text* DiamondCurrency = nullptr;

  CategorySelection();
  void Start() override;

  void SelectCategory(const std::string& catName);
  void OnClickHomebtn();
  void OpenProfileScreen();
  void PlaySoundOnly();
  void UpdateCurrency();
  void ChangeAvatar();
  void ChangeAvatar(const SpritePtr& picture);
};
