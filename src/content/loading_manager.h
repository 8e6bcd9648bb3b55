#pragma once
// The loading panel of the level grid, shown between a tap on a tile and the level screen.
#include "platform/core/object.h"

class LoadingManager : public Behaviour {
 public:
  // The live loading manager; one left from a closed screen does not count.
  static Ref<LoadingManager> instance;

  GameObject* loadingPanelUI = nullptr;

  void Start() override;
  static LoadingManager* GetInstance();
  void StartLoading();
};
