#pragma once
// The leaderboard panel: one row per place with the week's players, their photos and scores.
// Each time it opens it reloads the top list, then the photos of the players on it, and fills
// its rows once the photos are there.
#include <string>
#include <vector>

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

  Leaderboard_manager();
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void LoadServerImages();
  void ResetScores();
  void PopulateNewLeaderBoard();

 private:
  Coroutine ReloadThenLoadImages();
  EventT<>::ListenerId subscription_ = 0;
};
