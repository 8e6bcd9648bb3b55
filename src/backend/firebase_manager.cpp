#include "backend/firebase_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

Ref<FirebaseManager> FirebaseManager::instance_;

FirebaseManager* FirebaseManager::Instance() { return instance_.get(); }

void FirebaseManager::Awake() {
  if (instance_ && instance_.get() != this) {
    Destroy(gameObject());
    return;
  }
  instance_ = this;
  SceneManager::DontDestroyOnLoad(gameObject());
  UniqueIdentifier = Device::UniqueIdentifier();
  FirebaseleaderBoard = gameObject()->GetComponent<FirebaseLeaderBoard>();
}

void FirebaseManager::SendScore(int score) {
  if (PlayerPrefs::GetInt(PrefKeys::blocked, 0) == 1) {
    Log::Warning("BLOCKED USER");
    return;
  }
  _UserData.Score = score;
  if (!connected_) Log::Error("Score not written: no database connection");
}

void FirebaseManager::UpdateFirebaseUser() {
  if (!connected_) {
    Log::Error("Player record not written: no database connection");
    return;
  }
}
