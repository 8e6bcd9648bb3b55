#include "shell/store_manager.h"

#include "platform/ui/ui.h"

StoreManager::StoreManager() {
  RegisterHandler("ItemsClick", [this] { ItemsClick(); });
  RegisterHandler("LivesClick", [this] { LivesClick(); });
  RegisterHandler("LevelsClick", [this] { LevelsClick(); });
}

void StoreManager::Start() {
  // The looks only: the panels keep their setup state.
  if (itemsImage) itemsImage->sprite = selectedItems;
  if (livesImage) livesImage->sprite = lives;
  if (levelsImage) levelsImage->sprite = levels;
}

void StoreManager::ItemsClick() { Select(0); }
void StoreManager::LivesClick() { Select(1); }
void StoreManager::LevelsClick() { Select(2); }

void StoreManager::Select(int tab) {
  if (itemsImage) itemsImage->sprite = tab == 0 ? selectedItems : items;
  if (livesImage) livesImage->sprite = tab == 1 ? selectedLives : lives;
  if (levelsImage) levelsImage->sprite = tab == 2 ? selectedLevels : levels;
  if (itemsPanel) itemsPanel->SetActive(tab == 0);
  if (livesPanel) livesPanel->SetActive(tab == 1);
  if (levelsPanel) levelsPanel->SetActive(tab == 2);
}
