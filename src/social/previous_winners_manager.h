#pragma once
// Last week's winners as this device knows them: filled by the weekly cycle from "WinnersNew".
#include <string>
#include <vector>

#include "platform/core/object.h"

struct WinnerData {
  WinnerData(int score, std::string username, int avatar, std::string email, std::string ID)
      : score(score), username(std::move(username)), avatar(avatar), email(std::move(email)), ID(std::move(ID)) {}
  int score;
  std::string username;
  int avatar;
  std::string email;
  std::string ID;  // the entry's key under "WinnersNew"
};

class PreviousWinnersManager : public Behaviour {
 public:
  static Ref<PreviousWinnersManager> Instance;
  std::vector<WinnerData> winnersList;

  void Awake() override;
  void AddWinner(int score, const std::string& username, int avatar, const std::string& email, const std::string& ID);
  void ClearWinners();
  // Highest score first; equal scores keep their order.
  void SortWinnersByScore();
};
