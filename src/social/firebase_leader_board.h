#pragma once
// The leaderboard loader: the top list of the weekly board.
#include <vector>

#include "backend/firebase_user_data.h"
#include "platform/core/object.h"

class FirebaseLeaderBoard : public Behaviour {
 public:
  std::vector<FirebaseUserData> TopUsers;  // highest score first, at most 20
};
