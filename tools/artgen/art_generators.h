#pragma once
// The generators of twinpix-art. Each writes its files under the asset folder `root` and returns
// false when a file could not be written.
#include <string>

class SpriteSheet;

bool DrawUiShapes(SpriteSheet& sheet);
bool DrawIcons(SpriteSheet& sheet);
bool DrawGameplayArt(SpriteSheet& sheet);
bool DrawMenuArt(SpriteSheet& sheet);
bool DrawCategoryCards(SpriteSheet& sheet);
bool DrawAdBackground(SpriteSheet& sheet);
bool DrawAvatars(const std::string& root);
bool DrawThemes(const std::string& root);
bool WriteSoundEffects(const std::string& root);
bool WriteMusic(const std::string& root);
