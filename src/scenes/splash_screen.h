#pragma once
// The screen "SplashScreen", the first of a run: the logo, the loading bar and its percentage.
#include "platform/core/engine.h"

namespace SplashScreen {
inline constexpr const char* kName = "SplashScreen";
inline constexpr int kBuildIndex = 0;

void Build(Scene& scene);
}  // namespace SplashScreen

// Registers "SplashScreen" with its build index.
void RegisterSplashScreen();
