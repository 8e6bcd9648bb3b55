#pragma once
// The places levels show. Each scene kind composes its own props and people anew for every
// level; the order of a category's levels spreads the kinds out and starts with the most
// inviting ones.
#include <cstdint>
#include <string>
#include <vector>

#include "composer.h"

namespace levelgen {

struct SceneKind {
  const char* name;  // as the template records it: "ramen_shop"
  int appeal;        // 1..10; the first levels show the highest
  void (*compose)(Composer&);
};

const std::vector<SceneKind>& SceneKinds(Style style);

class SceneOrder {
 public:
  // No kind comes back sooner than this many levels later.
  static constexpr int kMinGap = 10;
  // Which kind (an index into SceneKinds) each of the first `count` levels shows.
  static std::vector<int> Make(Style style, uint64_t seed, int count);
  static const SceneKind& ForLevel(Style style, uint64_t seed, int index);
};

// Levels before this one are always seen whole, never from closer by.
constexpr int kWholeViewLevels = 10;

// Composes a level's scene: its kind's props anew from the level's seed, seen from one side or
// the other and, with closerViews, often from closer by.
Scene ComposeScene(const SceneKind& kind, Style style, int index, uint64_t levelSeed, bool closerViews = true);

// Each category's kinds (anime_scenes.cpp, lifestyle_scenes.cpp).
std::vector<SceneKind> AnimeSceneKinds();
std::vector<SceneKind> LifestyleSceneKinds();
// Places both categories describe by what they hold (more_scenes.cpp).
std::vector<SceneKind> MoreSceneKinds(Style style);

}  // namespace levelgen
