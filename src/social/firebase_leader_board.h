#pragma once
// The leaderboard loader: the week's top list and the players' photos, next to the backend
// manager. The panels that show them are Leaderboard_manager, UserData and TopPlayer.
#include <memory>
#include <string>
#include <vector>

#include "backend/firebase_user_data.h"
#include "platform/core/coroutine.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"

class FirebaseManager;

class FirebaseLeaderBoard : public Behaviour {
 public:
  // The manager whose database and file store are read; FirebaseManager::Instance() when unset.
  Ref<FirebaseManager> firebaseManager;
  // The picture load: 0 waiting to start, 1 a photo download running, 2 the last one finished.
  int GetLeaderBoard = 0;
  // Raised when a picture load has gone through all its players.
  Event OnLeaderBoardImageLoaded;
  // The players' photos, each named after its record's key. An entry without a texture stands for
  // a player who has no photo stored; lookups skip it. Only grows during a run: a player's photo
  // is downloaded once.
  std::vector<SpritePtr> LeaderBoardImage;
  // The top list: at most 20 records with a score, highest first, equal scores in key order; each
  // record's ID is its key.
  std::vector<FirebaseUserData> TopUsers;

  // Starts a top-list load on this object.
  void GetTop10Names();
  Coroutine _GetTop10Names();
  // The photos of these record keys, one after the other; the caller runs it as its own routine.
  // A download already started runs on when the caller stops.
  Coroutine GetLeaderBoardImage(std::vector<std::string> UIDs);
  // One photo download; `finished` is set when it has ended, however it ended.
  Coroutine FetchImage(std::string UID, std::shared_ptr<bool> finished);

  // The photo of a record key, or nullptr when none has been loaded.
  SpritePtr ImageOf(const std::string& UID) const;

  // Records read per frame of a top-list load stop once this much of the frame is spent.
  double frameBudgetSeconds = 0.001;
  int readFrames = 0;     // frames the last top-list load spent reading its records
  int loadsFinished = 0;  // top-list loads that have published their list; tests and benches wait on it

 private:
  FirebaseManager* Manager() const;
  bool Holds(const std::string& UID) const;
  int loadGeneration_ = 0;
};
