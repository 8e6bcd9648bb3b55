#pragma once
// Looks the device up under "Blocked" shortly after it starts; a listed device is marked blocked
// in the preferences for good, and its scores no longer reach the board.
#include <string>
#include <vector>

#include "platform/backend/database.h"
#include "platform/core/object.h"

class FirebaseBlockedUser : public Behaviour {
 public:
  DatabaseReference reference;
  std::vector<std::string> blockedValues;

  void Awake() override;
  void Start() override;
  void FetchBlockedUsers();
  void SetBlocked();

 private:
  bool fetched_ = false;
};
