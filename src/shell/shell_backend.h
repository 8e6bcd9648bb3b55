#pragma once
// Everything the app shell asks of the online backend, in one place. Without a backend manager or
// its connection these calls say so in the log (where it matters) and change nothing.
#include <string>

struct FirebaseUserData;

namespace ShellBackend {
// The backend manager exists and has signed the player in.
bool LoggedIn();
// The current player's record, or nullptr without a backend manager.
FirebaseUserData* UserData();
// Writes the record's fields (name, e-mail, score) online.
void UpdateFirebaseUser();
// The backend manager's own avatar step before a screen shows the avatar: its downloaded photo,
// or the chosen built-in avatar while the photo is fetched.
void SetAvatar();
// Asks for fresh remote configuration; the prizes and the version follow once it is active.
void FetchRemoteConfig();
// The latest app version announced by remote configuration; 0 until fetched, NaN when the
// announced value is not a number.
double RemoteVersion();
// While the game has no online backend, signs the player in on the device so the splash can open
// the menu (setting backend.local_sign_in). True when it did so now.
bool SignInWithoutBackend();
}  // namespace ShellBackend
