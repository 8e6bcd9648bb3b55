#pragma once
// Plans a level: composes its scene (the kind the level order gives it) from the seed, then picks its differences one by one. Each
// candidate difference is drawn only inside its own box (Original and Copy) and kept when it
// changes that area by more than the threshold. The plan is all a template needs, so templates
// come without drawing whole pictures.
#include <cstdint>

#include "level_plan.h"

namespace levelgen {

struct SceneKind;

class LevelPlanner {
 public:
  static LevelPlan Plan(Style style, int index, uint64_t seed);
  // The seed of one level's own random stream.
  static uint64_t LevelSeed(Style style, int index, uint64_t seed);

 private:
  static LevelPlan PlanScene(Style style, int index, uint64_t levelSeed, const SceneKind& kind, bool closerViews);
};

}  // namespace levelgen
