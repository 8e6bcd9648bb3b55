#pragma once
// The screen "LevelSelection": the grid of the current category's levels in a scroll view, the
// progress popup of solved levels, the unlock popup, the loading panel, diamonds and avatar.
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace LevelSelectionScreen {
inline constexpr const char* kName = "LevelSelection";
inline constexpr int kBuildIndex = 3;

// Tile size in reference pixels.
inline constexpr float kTileSize = 220;

void Build(Scene& scene);
// One tile: root with image, button and SelectionScreenEntity, the number in child "lvlText".
Prefab MakeTileTemplate();
// One row: an empty element the grid places.
Prefab MakeRowTemplate();
}  // namespace LevelSelectionScreen

// Registers "LevelSelection" with its build index.
void RegisterLevelSelectionScreen();
