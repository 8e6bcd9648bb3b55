#pragma once
// The leaderboard loader: the top list of the weekly board (the data; the panels are elsewhere).
#include <vector>

#include "backend/firebase_user_data.h"
#include "platform/core/object.h"

class FirebaseLeaderBoard : public Behaviour {
 public:
  std::vector<FirebaseUserData> TopUsers;  // highest score first, at most 20

  // Loads the top list in the background: the 1000 best by "Score", records with score 0 left
  // out, highest first (equal scores in key order), the first 20. Then hands the list to the
  // main thread and runs PlayerDataManager's GetLeaderboard there.
  void GetTop10Names();
  int loadsFinished = 0;  // main thread; tests and the bench wait on it
};
