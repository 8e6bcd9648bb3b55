#pragma once
// Score submission and the device's Monday rule (the parts the level screen uses).
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"

class PlayerDataManager : public Behaviour {
 public:
  Event OnLogInSuccess;
  static Ref<PlayerDataManager> instance;
  std::vector<std::string> names;
  std::vector<int> scores;
  std::vector<int> avatarIndex;
  std::vector<std::string> ids;
  bool Iswinner = false;
  void Awake() override;
  void SendScores(int scores);
  void GetLeaderboard();
  void CheckWinner();
};
