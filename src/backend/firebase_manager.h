#pragma once
// The backend manager (connection, sign-in, the player's record). Members the game reads.
#include <string>

#include "backend/firebase_user_data.h"
#include "platform/core/object.h"
#include "platform/media/sprite.h"
#include "social/firebase_leader_board.h"

class FirebaseManager : public Behaviour {
 public:
  static FirebaseManager* Instance();  // the live manager or nullptr

  bool logIn = false;
  bool initializing = false;
  SpritePtr downloadedTexture;
  int updateVersionINT = 0;
  std::string UniqueIdentifier;
  FirebaseUserData _UserData;
  FirebaseLeaderBoard* FirebaseleaderBoard = nullptr;
  // Whether a database connection exists (the online backend comes later).
  bool connected() const { return connected_; }

  void Awake() override;
  void SendScore(int score);
  void UpdateFirebaseUser();

 private:
  static Ref<FirebaseManager> instance_;
  bool connected_ = false;
};
