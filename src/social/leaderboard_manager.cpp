#include "social/leaderboard_manager.h"

#include <algorithm>

#include "backend/firebase_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "social/firebase_leader_board.h"
#include "social/player_data_manager.h"
#include "social/user_data.h"
#include "state/pref_keys.h"

namespace {
FirebaseLeaderBoard* Board() {
  FirebaseManager* fm = FirebaseManager::Instance();
  return fm ? fm->FirebaseleaderBoard : nullptr;
}
// How long an opening waits for the fresh top list before it shows the one it has.
constexpr float kReloadWait = 5.f;

bool SignedIn() {
  FirebaseManager* fm = FirebaseManager::Instance();
  return fm && fm->logIn && fm->connected();
}

}  // namespace

Leaderboard_manager::Leaderboard_manager() { RegisterHandler("ResetScores", [this] { ResetScores(); }); }

void Leaderboard_manager::Start() {
  Invoke("ResetScores", 3.f);
}

void Leaderboard_manager::OnEnable() {
  // Tied to this panel: a panel that is gone is never called, and one subscription per opening.
  if (FirebaseLeaderBoard* board = Board()) {
    subscription_ = board->OnLeaderBoardImageLoaded.AddListener([this] { PopulateNewLeaderBoard(); }, this);
  }
  // The balance as everywhere else (a fresh install holds none), and as it is now: a win since the
  // last opening shows.
  if (txtDaimond) txtDaimond->text = std::to_string(PlayerPrefs::GetInt(PrefKeys::diamonds, 0));
  loaded_ = false;
  UpdateEmptyNotice();
  PopulateAround();
  StartCoroutine(ReloadThenLoadImages());
}

void Leaderboard_manager::OnDisable() {
  if (FirebaseLeaderBoard* board = Board(); board && subscription_) board->OnLeaderBoardImageLoaded.RemoveListener(subscription_);
  subscription_ = 0;
}

Coroutine Leaderboard_manager::ReloadThenLoadImages() {
  // The list as it stands now: a win since sign-in shows on the board.
  FirebaseLeaderBoard* board = Board();
  FirebaseManager* fm = FirebaseManager::Instance();
  if (board && fm && fm->connected()) {
    Ref<FirebaseLeaderBoard> boardRef(board);
    const int before = board->loadsFinished;
    board->GetTop10Names();
    LoadAround();
    float waited = 0;
    while (boardRef && boardRef->loadsFinished == before && waited < kReloadWait) {
      co_await NextFrame();
      waited += Time::unscaledDeltaTime();
    }
  }
  LoadServerImages();
}

void Leaderboard_manager::LoadServerImages() {
  PlayerDataManager* players = PlayerDataManager::instance.get();
  FirebaseLeaderBoard* board = Board();
  if (!players || !board) return;
  RealPlayerNames = players->names;
  RealPlayerIds = players->ids;
  StartCoroutine(board->GetLeaderBoardImage(RealPlayerIds));
}

void Leaderboard_manager::ResetScores() { PopulateNewLeaderBoard(); }

void Leaderboard_manager::PopulateNewLeaderBoard() {
  Log::Warning("POPULATE NEW LEADERBOARD");
  PlayerDataManager* players = PlayerDataManager::instance.get();
  if (!players) return;
  FirebaseLeaderBoard* board = Board();
  const auto& names = players->names;
  const auto& scores = players->scores;
  const auto& avatarIndex = players->avatarIndex;
  const auto& ids = players->ids;
  std::vector<UserData::DataContainer> records;
  for (size_t i = 0; i < Users.size(); ++i) {
    UserData* row = Users[i];
    if (!row || i >= names.size() || names[i].empty() || i >= scores.size() || i >= avatarIndex.size()) continue;
    const std::string scoreText = std::to_string(scores[i]);
    row->Score = scores[i];
    const int index = avatarIndex[i] == -1 ? 0 : avatarIndex[i];
    SpritePtr picture = board && i < ids.size() ? board->ImageOf(ids[i]) : nullptr;
    if (!picture && index >= 0 && index < static_cast<int>(AvatarSprites.size())) picture = AvatarSprites[index];
    if (!picture && !AvatarSprites.empty()) picture = AvatarSprites[0];
    row->SetPlayer(scoreText, picture, static_cast<int>(i) + 1, names[i]);
    row->gameObject()->SetActive(true);
    records.push_back(row->_Data);
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const UserData::DataContainer& a, const UserData::DataContainer& b) { return a._Score > b._Score; });
  for (size_t i = 0; i < Users.size() && i < records.size(); ++i) {
    records[i]._Position = std::to_string(i + 1);
    if (!Users[i]) continue;
    Users[i]->_Data = records[i];
    Users[i]->UpdatePlayer();
  }
  if (board && board->loadsFinished > 0) loaded_ = true;
  UpdateEmptyNotice();
}

void Leaderboard_manager::UpdateEmptyNotice() {
  if (!emptyNotice) return;
  bool any = false;
  for (UserData* row : Users) any = any || (row && row->gameObject()->activeSelf());
  emptyNotice->SetActive(!any);
  const bool chinese = PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1;
  const char* says = !SignedIn() ? (chinese ? "联网游戏后，这里会显示每周排行榜。" : kOffline)
                     : loaded_   ? (chinese ? "本周还没有得分。赢下一关，成为第一名！" : kNoScores)
                                 : (chinese ? "正在加载本周排行榜……" : kLoading);
  if (Text* text = emptyNotice->GetComponent<Text>()) text->text = says;
}

// ---------------------------------------------------------------- the player's own place

std::string Leaderboard_manager::Grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string Leaderboard_manager::YouLine(const BoardAround& place, bool chinese) {
  if (!place.rank) return chinese ? "你：本周还没有得分" : "You: no score yet this week";
  if (chinese) return "你：第 " + Grouped(*place.rank) + " 名，共 " + Grouped(place.players) + " 名";
  return "You: #" + Grouped(*place.rank) + " of " + Grouped(place.players);
}

void Leaderboard_manager::LoadAround() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm || !fm->board || !SignedIn() || fm->UniqueIdentifier.empty()) return;
  Ref<Leaderboard_manager> self(this);
  fm->board->Around(fm->UniqueIdentifier).ContinueOnMainThread([self](const BackendTask<BoardAround>& t) {
    Leaderboard_manager* m = self.get();
    if (!m) return;
    if (!t.IsSucceeded()) {
      Log::Info("Leaderboard: the player's place was not loaded: " + t.Error().message);
      return;
    }
    m->around = t.Result();
    ++m->aroundLoads;
    Log::Info("Leaderboard: the player's place loaded");
    m->PopulateAround();
  });
}

void Leaderboard_manager::PopulateAround() {
  const bool known = aroundLoads > 0 && SignedIn();
  if (txtYou) {
    txtYou->gameObject()->SetActive(known);
    txtYou->text = YouLine(around, PlayerPrefs::GetInt(PrefKeys::IsChinese, 0) == 1);
  }
  FirebaseLeaderBoard* board = Board();
  FirebaseManager* fm = FirebaseManager::Instance();
  for (size_t i = 0; i < AroundRows.size(); ++i) {
    UserData* row = AroundRows[i];
    if (!row) continue;
    const bool shown = known && i < around.rows.size();
    row->gameObject()->SetActive(shown);
    if (!shown) continue;
    const BoardRow& p = around.rows[i];
    const int index = p.avatarIndex == -1 ? 0 : p.avatarIndex;
    // The player's own photo as everywhere; the others by their built-in avatar.
    SpritePtr picture = p.you && board && fm ? board->ImageOf(fm->UniqueIdentifier) : nullptr;
    if (!picture && index >= 0 && index < static_cast<int>(AvatarSprites.size())) picture = AvatarSprites[index];
    if (!picture && !AvatarSprites.empty()) picture = AvatarSprites[0];
    row->SetPlayer(std::to_string(p.score), picture, 0, p.name);
    if (row->TxtPosition) row->TxtPosition->text = Grouped(p.rank);
    row->curretPosition = Grouped(p.rank);
    if (Image* mark = row->gameObject()->GetComponent<Image>())
      mark->color = p.you ? Color(0.30f, 0.62f, 0.88f, 0.22f) : Color(0.17f, 0.18f, 0.26f, 0.04f);
  }
}
