#pragma once
// The screen "Gameplay": the level screen's objects, built around the Gameplay controller.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"

struct LevelTemplate;

namespace GameplayScreen {
inline constexpr const char* kName = "Gameplay";
inline constexpr int kBuildIndex = 4;

// Shown size of each picture, in reference pixels.
inline constexpr float kPictureWidth = 1040;
inline constexpr float kPictureHeight = 780;
inline constexpr float kPictureGap = 16;
inline constexpr int kCounterSlots = 10;

void Build(Scene& scene);
// The puzzle template of one level: a root with ZoomFunctionality, child 0 "OriginalFrame" and
// child 1 "CopyFrame", each holding its picture with the level's spots as children.
Prefab MakePuzzleTemplate(const std::string& category, const LevelTemplate& level);
}  // namespace GameplayScreen

// Registers "Gameplay" with its build index.
void RegisterGameplayScreen();
