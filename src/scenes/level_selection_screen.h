#pragma once
// The screen "LevelSelection": the grid of the current category's levels in a scroll view, the
// progress popup of solved levels, the unlock popup, the loading panel, diamonds and avatar.
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace LevelSelectionScreen {
inline constexpr const char* kName = "LevelSelection";
inline constexpr int kBuildIndex = 3;

// Tile layout in reference pixels. The badge sits on the tile's top-right corner, reaching
// kBadgeReach past its edges; the number fills the band below the badge, so the badge never
// covers it, however many digits it has.
inline constexpr float kTileSize = 220;
inline constexpr float kBadgeSize = 68;
inline constexpr float kBadgeReach = 12;
inline constexpr float kNumberTop = kBadgeSize - kBadgeReach + 2;  // from the tile's top edge
inline constexpr float kNumberBottom = 50;                         // from its bottom edge
inline constexpr float kNumberSide = 20;

void Build(Scene& scene);
// One tile: root with image, button and SelectionScreenEntity, the number in child "lvlText",
// the badge in child "Badge".
Prefab MakeTileTemplate();
// One row: an empty element the grid places.
Prefab MakeRowTemplate();
}  // namespace LevelSelectionScreen

// Registers "LevelSelection" with its build index.
void RegisterLevelSelectionScreen();
