#pragma once
// The screen "MainMenu": the hub and its panels, built around the Mainmenu controller.
#include "platform/core/engine.h"

namespace MainMenuScreen {
inline constexpr const char* kName = "MainMenu";
inline constexpr int kBuildIndex = 1;

void Build(Scene& scene);
}  // namespace MainMenuScreen

// Registers "MainMenu" with its build index.
void RegisterMainMenuScreen();
