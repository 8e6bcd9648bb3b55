#pragma once
// Score submission and the device's Monday rule (the parts the level screen uses).
#include <string>
#include <vector>

#include "platform/backend/wins.h"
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
  // "My_Name": the name the profile saved.
  static std::string MyName();
  static void MyName(const std::string& value);
  // "LeaderBoardApplied": 1 while this Monday's reset has been applied.
  static int LeaderBoardApplied();
  static void LeaderBoardApplied(int value);

  void Awake() override;
  void SendScores(int scores);
  // A won level: with a game server the win itself is reported (only one that earned a point,
  // `scored`), else the stored total as SendScores does.
  void SendWin(const LevelWin& win, bool scored, int scores);
  void GetLeaderboard();
  void CheckWinner();
};
