#include "social/player_data_manager.h"

#include <chrono>
#include <ctime>

#include "backend/firebase_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"

Ref<PlayerDataManager> PlayerDataManager::instance;

namespace {
// "yyyy-MM-dd" of the device's local date.
std::string LocalDate(Clock::TimePoint t) {
  const time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}
}  // namespace

std::string PlayerDataManager::MyName() { return PlayerPrefs::GetString(PrefKeys::My_Name, ""); }
void PlayerDataManager::MyName(const std::string& value) { PlayerPrefs::SetString(PrefKeys::My_Name, value); }
int PlayerDataManager::LeaderBoardApplied() { return PlayerPrefs::GetInt(PrefKeys::LeaderBoardApplied, 0); }
void PlayerDataManager::LeaderBoardApplied(int value) { PlayerPrefs::SetInt(PrefKeys::LeaderBoardApplied, value); }

void PlayerDataManager::Awake() {
  instance = this;
  SceneManager::DontDestroyOnLoad(gameObject());
}

void PlayerDataManager::SendScores(int scores) {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm || !fm->logIn) {
    Log::Error(" Unable to send score Firebase not login");
    return;
  }
  Log::Info("SENDING SCORE:" + std::to_string(scores));
  fm->SendScore(scores);
}

void PlayerDataManager::SendWin(const LevelWin& win, bool scored, int scores) {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm || !fm->ScoresEarnedOnServer()) {
    SendScores(scores);
    return;
  }
  if (!fm->logIn) {
    Log::Error(" Unable to send score Firebase not login");
    return;
  }
  if (!scored) return;  // a replay earns nothing; the server has the level's first win
  Log::Info("SENDING SCORE:" + std::to_string(scores));
  fm->SendWin(win);
}

void PlayerDataManager::GetLeaderboard() {
  names.clear();
  scores.clear();
  avatarIndex.clear();
  ids.clear();
  FirebaseManager* fm = FirebaseManager::Instance();
  if (fm && fm->FirebaseleaderBoard) {
    for (const auto& u : fm->FirebaseleaderBoard->TopUsers) {
      names.push_back(u.Name);
      scores.push_back(u.Score);
      avatarIndex.push_back(u.AvatarIndex);
      ids.push_back(u.ID);
    }
  }
  CheckWinner();
}

void PlayerDataManager::CheckWinner() {
  if (Clock::LocalDayOfWeek(Clock::Now()) != 1) {
    // Written only when it changes: every top-list load ends here, and a store write costs a frame.
    if (PlayerPrefs::GetInt(PrefKeys::LeaderBoardApplied, 0) != 0) PlayerPrefs::SetInt(PrefKeys::LeaderBoardApplied, 0);
    return;
  }
  if (PlayerPrefs::GetInt(PrefKeys::LeaderBoardApplied, 0) == 1) return;
  FirebaseManager* fm = FirebaseManager::Instance();
  // The week this Monday ends is reset (and archived) by UTC: ahead of UTC a device reaches its
  // Monday first, and its score still counts for the week. So the rule waits, and is tried again at
  // the next top-list load, until that week is archived and the player's own record has loaded.
  if (fm && !fm->WeekArchived(LocalDate(Clock::Now()))) {
    fm->RefreshResetDate();  // a run that began before the reset learns of it
    return;
  }
  if (fm && !fm->RecordLoaded()) return;
  {
    // The reset and its mark land together: a kill between them would skip the week's reset.
    PlayerPrefs::Transaction reset;
    PlayerPrefs::SetInt(PrefKeys::LeaderBoardApplied, 1);
    if (CoinsManager::Instance) CoinsManager::Instance->ResetScore();
  }
  if (fm) {
    fm->_UserData.Score = CoinsManager::Instance ? CoinsManager::Instance->GetScore() : 0;
    fm->UpdateFirebaseUser();
  }
  Log::Info("Trophies reset. Now you need to re-earn point to get in leaderboard");
}
