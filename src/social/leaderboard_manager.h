#pragma once
// The leaderboard panel: one row per place with the week's players, their photos and scores.
// Each time it opens it reloads the top list, then the photos of the players on it, and fills
// its rows once the photos are there.
#include <string>
#include <vector>

#include "platform/backend/board.h"
#include "platform/core/coroutine.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class Text;
class UserData;

class Leaderboard_manager : public Behaviour {
 public:
  Text* txtDaimond = nullptr;
  std::vector<SpritePtr> AvatarSprites;  // built-in avatars by index
  std::vector<UserData*> Users;          // the rows, place 1 first
  std::vector<std::string> RealPlayerNames;  // the names of the list the current picture load is for
  std::vector<std::string> RealPlayerIds;    // and their records' keys, which the photos are found by
  GameObject* emptyNotice = nullptr;         // shown while no row shows a player
  // The player's own place under the ten best: "You: #4,512 of 12,034", and the rows of the
  // player and of the players just above and below, best first.
  Text* txtYou = nullptr;
  std::vector<UserData*> AroundRows;
  BoardAround around;  // the last place the backend answered
  int aroundLoads = 0;  // answers taken since the start; tests wait on it

  // "You: #4,512 of 12,034"; "You: no score yet this week" without a place.
  static std::string YouLine(const BoardAround& place, bool chinese);
  // 12034 -> "12,034".
  static std::string Grouped(int64_t n);

  // What the notice says while no row shows a player: offline, loading, or a week without scores.
  static constexpr const char* kOffline = "The weekly leaderboard shows here once you play online.";
  static constexpr const char* kLoading = "Loading this week's leaderboard...";
  static constexpr const char* kNoScores = "No scores yet this week. Win a level to be the first!";

  Leaderboard_manager();
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void LoadServerImages();
  void ResetScores();
  void PopulateNewLeaderBoard();

 private:
  Coroutine ReloadThenLoadImages();
  void UpdateEmptyNotice();
  void LoadAround();
  void PopulateAround();
  bool loaded_ = false;  // a top list has arrived since this opening
  EventT<>::ListenerId subscription_ = 0;
};
