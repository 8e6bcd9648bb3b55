#include "backend/firebase_blocked_user.h"

#include "backend/firebase_manager.h"
#include "platform/backend/default_backend.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

void FirebaseBlockedUser::Awake() {
  RegisterHandler("FetchBlockedUsers", [this] { FetchBlockedUsers(); });
}

void FirebaseBlockedUser::Start() {
  reference = DefaultBackend::Services().DatabaseRoot();
  Invoke("FetchBlockedUsers", 2.5f);
}

void FirebaseBlockedUser::FetchBlockedUsers() {
  if (fetched_) return;
  fetched_ = true;
  // The backend may have connected since this object started.
  if (!reference.IsValid()) reference = DefaultBackend::Services().DatabaseRoot();
  Ref<FirebaseBlockedUser> self(this);
  reference.Child("Blocked").GetValue().ContinueOnMainThread([self](const BackendTask<DataSnapshot>& t) {
    FirebaseBlockedUser* b = self.get();
    if (!b || !t.IsSucceeded()) return;
    for (const auto& child : t.Result().Children()) b->blockedValues.push_back(child.Key());
    b->SetBlocked();
  });
}

void FirebaseBlockedUser::SetBlocked() {
  FirebaseManager* fm = FirebaseManager::Instance();
  if (!fm) return;
  for (const auto& id : blockedValues)
    if (id == fm->UniqueIdentifier) PlayerPrefs::SetInt(PrefKeys::blocked, 1);
}
