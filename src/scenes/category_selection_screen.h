#pragma once
// The screen "CategorySelection": two tabs, one per category, each with its card and play button;
// the diamond balance, the avatar, the profile button and home, where the back key leads too.
#include "platform/core/engine.h"

namespace CategorySelectionScreen {
inline constexpr const char* kName = "CategorySelection";
inline constexpr int kBuildIndex = 2;

void Build(Scene& scene);
}  // namespace CategorySelectionScreen

// Registers "CategorySelection" with its build index.
void RegisterCategorySelectionScreen();
