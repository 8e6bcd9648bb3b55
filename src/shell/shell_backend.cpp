#include "shell/shell_backend.h"

#include "backend/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/storage/settings.h"

namespace ShellBackend {

bool LoggedIn() {
  FirebaseManager* fm = FirebaseManager::Instance();
  return fm && fm->logIn;
}

FirebaseUserData* UserData() {
  FirebaseManager* fm = FirebaseManager::Instance();
  return fm ? &fm->_UserData : nullptr;
}

void UpdateFirebaseUser() {
  if (FirebaseManager* fm = FirebaseManager::Instance()) fm->UpdateFirebaseUser();
}

void SetAvatar() {
  // Without a connection the manager has no photo to fetch: the screens show Sound_Manager's.
  FirebaseManager* fm = FirebaseManager::Instance();
  if (fm && fm->connected()) fm->SetAvatar();
}

void FetchRemoteConfig() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm || !fm->connected()) {
    Log::Warning("Remote config not fetched: no backend connection");
    return;
  }
  fm->FetchRemoteConfig();
}

double RemoteVersion() {
  FirebaseManager* fm = FirebaseManager::Instance();
  return fm ? static_cast<double>(fm->updateVersionINT) : 0.0;
}

bool SignInWithoutBackend() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm || fm->logIn || fm->connected() || !Settings::GetBool("backend.local_sign_in")) return false;
  fm->logIn = true;
  Log::Info("No online backend: playing as a local player");
  return true;
}

}  // namespace ShellBackend
