// Anime places: cel-shaded views of school days, town streets, seasides and festivals.
#include "scene_kinds.h"
#include "scene_kit.h"

namespace levelgen {

std::vector<SceneKind> ClassicAnimeKinds();

std::vector<SceneKind> AnimeSceneKinds() {
  std::vector<SceneKind> kinds = ClassicAnimeKinds();
  return kinds;
}

}  // namespace levelgen
