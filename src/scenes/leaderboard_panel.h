#pragma once
// The leaderboard panel: the week's ten best with photos, scores and prizes, and last week's
// winners. Hidden when built; the main menu's leaderboard button opens it.
#include "platform/core/object.h"

// "LeaderboardPanel" under parent, carrying Leaderboard_manager; its rows are Card/Rows/Row1..10,
// last week's winners Card/Winners/Winner1..3. `owner` ties its close button and back press.
GameObject* MakeLeaderboardPanel(Transform* parent, Behaviour* owner);
