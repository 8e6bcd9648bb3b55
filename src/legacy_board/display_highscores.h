#pragma once
// The ranked list of the legacy score board: one name and one score text per row, refreshed
// every 30 seconds while it is shown.
#include <vector>

#include "legacy_board/high_scores.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class DisplayHighscores : public Behaviour {
 public:
  std::vector<Text*> rNames;
  std::vector<Text*> rScores;
  HighScores* myScores = nullptr;
  // Shown in place of the rows when no board is configured; without it the first row says so.
  GameObject* notAvailable = nullptr;
  // Made unusable when no board is configured.
  Selectable* sendButton = nullptr;

  static constexpr const char* kNotAvailable = "High scores are not available";

  static constexpr float kRefreshSeconds = 30;

  void Start() override;
  void OnEnable() override;
  // Filled rows show the entry's name and score; the others only their number.
  void SetScoresToMenu(const std::vector<PlayerScore>& highscoreList);
  Coroutine RefreshHighscores();

 private:
  // No board configured: says so instead of waiting for a list that never comes. True then.
  bool ShowNotAvailable();
};
