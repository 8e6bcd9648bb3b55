#pragma once
// Reports level starts, losses and wins to the analytics service.
#include "platform/core/object.h"

class FirebaseEventsManager : public Behaviour {
 public:
  static Ref<FirebaseEventsManager> Instance;
  void Awake() override;
  void LevelStarted(int levelCount);
  void LevelLost(int levelCount);
  void LevelFinished(int levelCount);
};
