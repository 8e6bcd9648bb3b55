// Lifestyle places: rooms, shops and outdoor spots of everyday life.
#include "scene_kinds.h"
#include "scene_kit.h"

namespace levelgen {

std::vector<SceneKind> ClassicLifestyleKinds();

std::vector<SceneKind> LifestyleSceneKinds() {
  std::vector<SceneKind> kinds = ClassicLifestyleKinds();
  return kinds;
}

}  // namespace levelgen
