#pragma once
// The two-tab chooser of "CategorySelection": the first tab is "Anime", the second "Lifestyle".
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Image;
class Button;

class CategoriesNewSelection : public Behaviour {
 public:
  Image* categoryImage_1 = nullptr;
  Image* categoryImage_2 = nullptr;
  SpritePtr cartoonsSelected, cartoonsUnselected;
  SpritePtr fantasySelected, fantasyUnselected;
  GameObject* cartoonsPanel = nullptr;
  GameObject* fantasyPanel = nullptr;
  Button* playbuttonAnime = nullptr;
  Button* playbuttonlifestyle = nullptr;

  CategoriesNewSelection();
  void Start() override;
  void CartoonSelect();
  void FantasySelect();

 private:
  void ShowTab(bool first);
};
