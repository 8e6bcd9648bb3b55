#include "content/loading_manager.h"

Ref<LoadingManager> LoadingManager::instance;

void LoadingManager::Start() {
  // A Ref reads as null once its object is gone, so a manager of a closed screen is replaced.
  if (!instance) instance = this;
}

LoadingManager* LoadingManager::GetInstance() { return instance.get(); }

void LoadingManager::StartLoading() {
  if (loadingPanelUI) loadingPanelUI->SetActive(true);
}
