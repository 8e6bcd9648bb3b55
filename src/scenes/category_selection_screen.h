#pragma once
// The screen "CategorySelection": two tabs, one per category, each with its card and play button;
// the diamond balance, the avatar, the profile button and home; the prompt that asks before
// quitting, opened by the back key while this screen stands for the main menu.
#include "platform/core/engine.h"

namespace CategorySelectionScreen {
inline constexpr const char* kName = "CategorySelection";
inline constexpr int kBuildIndex = 2;

void Build(Scene& scene);
}  // namespace CategorySelectionScreen

// Registers "CategorySelection" with its build index.
void RegisterCategorySelectionScreen();

// Until the game has a main menu, "MainMenu" (build index 1) stands for category selection: a
// load of it, by name or by index, opens "CategorySelection". Does nothing once a real
// "MainMenu" is registered, so register it after the other screens.
void RegisterMainMenuStandIn();
