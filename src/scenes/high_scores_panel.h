#pragma once
// The legacy score board's panel: the ranked list, the best score sent and a button that sends
// the player's score under the player's name. Hidden when built; the main menu opens it.
#include "platform/core/object.h"

// "HighScoresPanel" under parent, carrying HighScores, DisplayHighscores and SaveScore. The name
// sent is the stored "My_Name" ("Player" when none is stored); the score, the stored weekly score.
GameObject* MakeHighScoresPanel(Transform* parent);
