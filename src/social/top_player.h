#pragma once
// A place display: the prize of a place and, where set, last week's winner of that place.
#include <vector>

#include "social/user_data.h"

class TopPlayer : public UserData {
 public:
  int PredefinePosition = 0;  // the place shown, 1 first
  Text* TxtPrize = nullptr;
  std::vector<Image*> Avatar_Positions;
  bool previousWinners = false;  // shows last week's winner of its place
  std::vector<SpritePtr> avatars;

  void Awake() override;
  void OnEnable() override;
  // "$" and the prize of the place; other places keep their text.
  void OnRemoteValueChanged();
  // The winner of the place as known now; kNoWinner and no score while there is none.
  void UpdatePreviousWinners();

  static constexpr const char* kNoWinner = "No winner";
  static constexpr const char* kNoName = "Unnamed player";  // a winner whose record had no name
};
