#pragma once
// Everything the app shell asks of the online backend, in one place. Today's backend manager has
// no connection, no remote configuration and no avatar upload yet: these calls say so in the log
// and change nothing, and the player stays the never-logged-in one. When the backend lands, only
// this file changes.
#include <string>

struct FirebaseUserData;

namespace ShellBackend {
// The backend manager exists and has signed the player in.
bool LoggedIn();
// The current player's record, or nullptr without a backend manager.
FirebaseUserData* UserData();
// Writes the record's fields (name, e-mail, score) online.
void UpdateFirebaseUser();
// The backend manager's own avatar step before a screen shows the avatar.
void SetAvatar();
// Asks for fresh remote configuration.
void FetchRemoteConfig();
// The latest app version announced by remote configuration; 0 until fetched.
double RemoteVersion();
// While the game has no online backend, signs the player in on the device so the splash can open
// the menu (setting backend.local_sign_in). True when it did so now.
bool SignInWithoutBackend();
}  // namespace ShellBackend
