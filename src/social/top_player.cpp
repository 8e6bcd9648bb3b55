#include "social/top_player.h"

#include "backend/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "social/previous_winners_manager.h"
#include "state/pref_keys.h"

namespace {
// The loaded photo of the player of this week's list who carries exactly this name (names are
// unique on the board).
SpritePtr PhotoOfName(const std::string& name) {
  PlayerDataManager* players = PlayerDataManager::instance.get();
  FirebaseManager* fm = FirebaseManager::Instance();
  if (name.empty() || !players || !fm || !fm->FirebaseleaderBoard) return nullptr;
  for (size_t i = 0; i < players->names.size() && i < players->ids.size(); ++i)
    if (players->names[i] == name) return fm->FirebaseleaderBoard->ImageOf(players->ids[i]);
  return nullptr;
}
}  // namespace

void TopPlayer::Awake() {
  if (previousWinners) UpdatePreviousWinners();
}

void TopPlayer::OnEnable() { OnRemoteValueChanged(); }

void TopPlayer::OnRemoteValueChanged() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm || !TxtPrize) return;
  const LeaderBoardTopPrizes& p = fm->_TopPrizes;
  int prize;
  if (PredefinePosition == 1) prize = p.Prize1;
  else if (PredefinePosition == 2) prize = p.Prize2;
  else if (PredefinePosition == 3) prize = p.Prize3;
  else if (PredefinePosition >= 4 && PredefinePosition <= 10) prize = p.Prize410;
  else return;
  TxtPrize->text = "$" + std::to_string(prize);
}

void TopPlayer::UpdatePreviousWinners() {
  const SpritePtr first = avatars.empty() ? nullptr : avatars[0];
  const bool chinese = PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1;
  // An empty place shows no score: "0" would read as a winner who scored nothing.
  if (TxtScore) TxtScore->text.clear();
  if (TxtUserName) TxtUserName->text = chinese ? "暂无冠军" : kNoWinner;
  if (AvatarImage) AvatarImage->sprite = first;
  PreviousWinnersManager* winners = PreviousWinnersManager::Instance.get();
  if (!winners || winners->winnersList.empty()) return;
  const int at = PredefinePosition - 1;
  if (at < 0) return;  // no place of the list: keeps waiting, instead of reading before the list
  if (at >= static_cast<int>(winners->winnersList.size())) {
    Log::Warning("NOT ENOUGH SCORES");
    return;
  }
  const WinnerData& w = winners->winnersList[at];
  // Winners are kept under their records' keys (older archives: by name in this week's list).
  FirebaseManager* fm = FirebaseManager::Instance();
  SpritePtr photo = fm && fm->FirebaseleaderBoard ? fm->FirebaseleaderBoard->ImageOf(w.ID) : nullptr;
  if (!photo) photo = PhotoOfName(w.username);
  if (TxtScore) TxtScore->text = std::to_string(w.score);
  if (TxtUserName) TxtUserName->text = !w.username.empty() ? w.username : chinese ? "无名玩家" : kNoName;
  const int index = w.avatar == -1 ? 0 : w.avatar;
  if (!AvatarImage) return;
  if (index < 0 || index >= static_cast<int>(avatars.size())) AvatarImage->sprite = first;
  else AvatarImage->sprite = photo ? photo : avatars[index];
}
