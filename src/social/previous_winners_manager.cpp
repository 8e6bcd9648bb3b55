#include "social/previous_winners_manager.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"

Ref<PreviousWinnersManager> PreviousWinnersManager::Instance;

void PreviousWinnersManager::Awake() {
  if (Instance && Instance.get() != this) {
    Destroy(gameObject());
    return;
  }
  Instance = this;
}

void PreviousWinnersManager::AddWinner(int score, const std::string& username, int avatar, const std::string& email,
                                       const std::string& ID) {
  Log::Info("ADDING WINNERS");
  winnersList.emplace_back(score, username, avatar, email, ID);
}

void PreviousWinnersManager::ClearWinners() { winnersList.clear(); }

void PreviousWinnersManager::SortWinnersByScore() {
  if (winnersList.empty()) return;
  std::vector<WinnerData> sorted = winnersList;
  std::stable_sort(sorted.begin(), sorted.end(), [](const WinnerData& a, const WinnerData& b) { return a.score > b.score; });
  winnersList = std::move(sorted);
}
