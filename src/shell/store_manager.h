#pragma once
// Three tabs (items, lives, levels) on the store's extras section: one selected at a time.
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Image;

class StoreManager : public Behaviour {
 public:
  Image* itemsImage = nullptr;
  Image* livesImage = nullptr;
  Image* levelsImage = nullptr;
  SpritePtr selectedItems, selectedLives, selectedLevels;
  SpritePtr items, lives, levels;
  GameObject* itemsPanel = nullptr;
  GameObject* livesPanel = nullptr;
  GameObject* levelsPanel = nullptr;

  StoreManager();
  void Start() override;
  void ItemsClick();
  void LivesClick();
  void LevelsClick();

 private:
  void Select(int tab);
};
