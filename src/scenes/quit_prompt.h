#pragma once
// Asks before the game quits: Yes quits, No or another back press closes the prompt.
#include "platform/core/object.h"

// The prompt's panel "QuitPrompt" under parent, hidden; show it to ask.
GameObject* MakeQuitPrompt(Transform* parent);
