#include "backend/firebase_manager.h"

#include <algorithm>
#include <thread>

#include "backend/weekly_cycle.h"
#include "platform/analytics/analytics.h"
#include "platform/backend/default_backend.h"
#include "platform/backend/world_time.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/pending_work.h"
#include "platform/device/device.h"
#include "platform/net/http_client.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "social/player_data_manager.h"
#include "social/previous_winners_manager.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

using json = nlohmann::json;

Ref<FirebaseManager> FirebaseManager::instance;
EventT<> FirebaseManager::OnSignInFailed;
EventT<> FirebaseManager::OnSignInSuccess;

FirebaseManager* FirebaseManager::Instance() {
  if (FirebaseManager* live = instance.get()) return live;
  for (const auto& scene : SceneManager::LoadedScenes()) {
    for (GameObject* root : scene->GetRootGameObjects()) {
      if (auto* found = root->GetComponentInChildren<FirebaseManager>()) {
        instance = found;
        return found;
      }
    }
  }
  return nullptr;
}

std::string FirebaseManager::AccountPassword(const std::string& email) {
  return email + Settings::GetString("backend.account_password_suffix");
}

void FirebaseManager::Awake() {
  instance = this;
  SceneManager::DontDestroyOnLoad(gameObject());
  lastResetDate = PlayerPrefs::GetString(PrefKeys::LastResetDate, "");
  ResubmissionEmail.clear();
  FirebaseleaderBoard = gameObject()->GetComponent<FirebaseLeaderBoard>();
  RegisterHandler("Login_Or_Register", [this] { Login_Or_Register(); });
  world_time::InstallLocalService();
}

void FirebaseManager::OnEnable() {
  UniqueIdentifier = Device::UniqueIdentifier();
  Parent = "UsersNew";
}

void FirebaseManager::Start() {
  // Push messaging: the permission asked for, token and messages only logged.
  Device::RequestNotificationPermission();
}

void FirebaseManager::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void FirebaseManager::Update() {
  if (canTopScoresBeSet) {
    StartCoroutine(SetTopScores());
    canTopScoresBeSet = false;
    if (CoinsManager::Instance) CoinsManager::Instance->ResetScore();
    // This device has just reset the week: it starts the new one at 0 rather than at the score just
    // archived, and has applied the new reset date, so its next start keeps this week's points.
    trophies = 0;
    if (!serverResetDate.empty()) {
      PlayerPrefs::SetString(PrefKeys::LastResetDate, serverResetDate);
      lastResetDate = serverResetDate;
    }
  }
  if (shouldResetScore) {
    // A fresh install has no week on record: what it scored before this first check is this week's.
    if (!lastResetDate.empty() && CoinsManager::Instance) CoinsManager::Instance->ResetScore();
    PlayerPrefs::SetString(PrefKeys::LastResetDate, currentDates);
    lastResetDate = currentDates;
    shouldResetScore = false;
  }
  if (scoreFromServer_) {
    scoreFromServer_ = false;
    if (CoinsManager::Instance) CoinsManager::Instance->SetScore(trophies);
  }
  messagePoll_ += Time::unscaledDeltaTime();
  if (messagePoll_ > 2.0f) {
    messagePoll_ = 0;
    ReceiveMessages();
  }
  LoginRepeat_Time += Time::deltaTime();
  if (LoginRepeat_Time > 1.5f) {
    if (!connected() && !loginProcessing) {
      loginProcessing = true;
      Initialized();
    }
    LoginRepeat_Time = 0;
  }
}

// ---------------------------------------------------------------- connection

void FirebaseManager::Initialized() {
  initializing = false;
  Ref<FirebaseManager> self(this);
  DefaultBackend::CheckDependencies().ContinueOnMainThread([self](const BackendTask<std::string>& t) {
    FirebaseManager* m = self.get();
    if (!m) return;
    const std::string answer = t.IsSucceeded() ? t.Result() : t.Error().message;
    if (answer != "available") {
      // Said once per answer: the retry comes every 1.5 s.
      if (answer != m->lastDependencyAnswer_) Log::Error("Could not resolve all backend dependencies: " + answer);
      m->lastDependencyAnswer_ = answer;
      m->loginProcessing = false;
      return;
    }
    BackendServices services = DefaultBackend::Services();
    m->dbReference = services.DatabaseRoot();
    m->storageReference = services.StorageRoot();
    m->remoteConfig = services.remoteConfig;
    m->firebaseAuth = services.auth;
    m->messaging = services.messaging;
    m->wins = services.wins;
    m->board = services.board;
    if (services.analytics) {
      // Weak: the events stop with the backend, which closes with the run.
      std::weak_ptr<AnalyticsSink> sink = services.analytics;
      Analytics::SetForwarder([sink](const AnalyticsEvent& e) {
        if (auto s = sink.lock()) s->Send(e.name, e.params);
      });
    }
    m->Init();
    m->loginProcessing = false;
  });
}

void FirebaseManager::Init() {
  initializing = true;
  if (messaging) {
    Ref<FirebaseManager> self(this);
    messaging->Token().ContinueOnMainThread([self](const BackendTask<std::string>& t) {
      if (FirebaseManager* m = self.get(); m && t.IsSucceeded()) m->OnTokenReceived(t.Result());
    });
  }
  FetchRemoteConfigData();
  if (!ResubmissionEmail.empty()) SignIn(ResubmissionEmail);
  ResetScoresOnFirebase();
}

// ---------------------------------------------------------------- push messaging

void FirebaseManager::OnTokenReceived(const std::string& token) { Log::Info("Received Registration Token: " + token); }

void FirebaseManager::OnMessageReceived(const PushMessage& message) { Log::Info("Message: " + message.text); }

void FirebaseManager::ReceiveMessages() {
  if (!messaging || receiving_) return;
  receiving_ = true;
  Ref<FirebaseManager> self(this);
  messaging->Receive().ContinueOnMainThread([self](const BackendTask<std::vector<PushMessage>>& t) {
    FirebaseManager* m = self.get();
    if (!m) return;
    m->receiving_ = false;
    if (!t.IsSucceeded()) return;
    for (const auto& message : t.Result()) m->OnMessageReceived(message);
  });
}

// ---------------------------------------------------------------- sign-in

void FirebaseManager::SignIn(const std::string& email) {
  if (!connected()) {
    ResubmissionEmail = email;
    return;
  }
  ResubmissionEmail.clear();
  // Only this device's record can match, so only that record is read.
  Ref<FirebaseManager> self(this);
  Own().GetValue().ContinueOnMainThread([self](const BackendTask<DataSnapshot>& t) {
    FirebaseManager* m = self.get();
    if (!m || !t.IsSucceeded()) return;
    m->signInList.clear();
    if (t.Result().Exists()) m->signInList.push_back(t.Result());
    m->loadSignIn = 1;
  });
  StartCoroutine(UserSignInDetail(email));
}

Coroutine FirebaseManager::UserSignInDetail(std::string email) {
  while (loadSignIn != 1) co_await WaitForSeconds(0.1);
  const DataSnapshot* match = nullptr;
  for (const auto& child : signInList) {
    if (child.Key() != UniqueIdentifier) continue;
    const json e = child.Child("Email").Value();
    const json b = child.Child("BackUpEmail").Value();
    if (e.is_null() || b.is_null()) continue;
    auto text = [](const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
    if (text(e) == email || text(b) == email) {
      Log::Warning("User Sign Device Id " + child.Key());
      match = &child;
      break;
    }
  }
  if (!match) {
    OnSignInFailed.Invoke();
    co_return;
  }
  OnSignInSuccess.Invoke();
  const DataSnapshot record = *match;
  auto text = [&](const char* k) {
    const json v = record.Child(k).Value();
    return v.is_null() ? std::string() : v.is_string() ? v.get<std::string>() : v.dump();
  };
  const std::string accountEmail = text("Email");
  if (firebaseAuth) {
    Ref<FirebaseManager> self(this);
    firebaseAuth->SignIn(accountEmail, AccountPassword(accountEmail))
        .ContinueOnMainThread([self, record](const BackendTask<AuthUser>& t) {
          FirebaseManager* m = self.get();
          if (!m || !t.IsSucceeded()) return;
          auto text = [&](const char* k) {
            const json v = record.Child(k).Value();
            return v.is_null() ? std::string() : v.is_string() ? v.get<std::string>() : v.dump();
          };
          auto number = [&](const char* k) {
            try {
              return std::stoi(text(k));
            } catch (...) {
              return 0;
            }
          };
          FirebaseUserData d;
          d.Email = text("Email");
          d.BackUpEmail = text("BackUpEmail");
          d.Name = text("Name");
          d.Country = text("Country");
          d.Score = number("Score");
          d.AvatarIndex = number("AvatarIndex");
          d.ID = m->UniqueIdentifier;
          m->_UserData = d;
          Log::Info("User signed in successfully: " + t.Result().displayName + " (" + t.Result().uid + ")");
        });
  }
  co_await NextFrame();
  Login_Or_Register();
}

void FirebaseManager::SignUp(const std::string& email) {
  if (!firebaseAuth) return;
  firebaseAuth->CreateAccount(email, AccountPassword(email)).ContinueWith([](const BackendTask<AuthUser>& t) {
    if (t.IsSucceeded())
      Log::Info("Firebase user created successfully: " + t.Result().displayName + " (" + t.Result().uid + ")");
  });
}

void FirebaseManager::Login_Or_Register() {
  Log::Info(" Login & User Registration ");
  if (!connected()) {
    Log::Error("db Reference was null");
    return;
  }
  Ref<FirebaseManager> self(this);
  Own().GetValue().ContinueOnMainThread([self](const BackendTask<DataSnapshot>& t) {
    FirebaseManager* m = self.get();
    if (!m) return;
    if (!t.IsSucceeded()) {
      Log::Error("Firebase User Result Faulted " + t.Error().message);
      return;
    }
    m->LoadLoginAndRegistration = true;
    const std::string raw = t.Result().GetRawJsonValue();
    if (!raw.empty()) m->_UserData = FirebaseUserData::FromJson(t.Result().Value());
    if (m->FirebaseleaderBoard) m->FirebaseleaderBoard->GetTop10Names();
    m->StartCoroutine(m->CheckLoadForLogin());
  });
}

Coroutine FirebaseManager::CheckLoadForLogin() {
  while (!LoadLoginAndRegistration) {
    Log::Info("Firebase User Waiting For Login");
    co_await WaitForSeconds(1);
  }
  if (_UserData.Email.empty()) {
    Log::Info("Firebase User Loading Sample ");
    UploadSampleData();
  } else {
    DownloadImageTexture();
  }
}

void FirebaseManager::TextureUploaded(bool ok) {
  if (!ok) {
    Log::Error("Registration Failed To Repeat");
    return;
  }
  Log::Info("Repeat RegisterRealTime ");
  Invoke("Login_Or_Register", 0.2f);
}

// ---------------------------------------------------------------- the player's record

void FirebaseManager::SendScore(int Score) {
  if (PlayerPrefs::GetInt(PrefKeys::blocked, 0) == 1) {
    Log::Warning("BLOCKED USER");
    return;
  }
  if (!connected()) {
    Log::Error("Score not written: no database connection");
    return;
  }
  Own().Child("Score").SetValue(Score);
  _UserData.Score = Score;
}

void FirebaseManager::SendWin(const LevelWin& win) {
  if (PlayerPrefs::GetInt(PrefKeys::blocked, 0) == 1) {
    Log::Warning("BLOCKED USER");
    return;
  }
  if (!wins) {
    Log::Error("Win not reported: no game server");
    return;
  }
  Ref<FirebaseManager> self(this);
  wins->Report(win).ContinueOnMainThread([self](const BackendTask<WinAnswer>& t) {
    if (!t.IsSucceeded()) {
      Log::Error("Win not reported: " + t.Error().message);
      return;
    }
    const WinAnswer& a = t.Result();
    if (a.accepted) Log::Info("Win counted: score " + std::to_string(a.score));
    else Log::Warning("Win refused (" + a.reason + "): " + a.message);
    // The server's count is the score: a refused win takes back the point shown for it.
    if (FirebaseManager* m = self.get()) m->_UserData.Score = a.score;
    if (CoinsManager::Instance) CoinsManager::Instance->SetScore(a.score);
  });
}

void FirebaseManager::SendUnlock(const std::string& category, int level) {
  if (!wins) return;
  wins->ReportUnlock(category, level).ContinueOnMainThread([](const BackendDone& t) {
    if (!t.IsSucceeded()) Log::Error("Unlock not reported: " + t.Error().message);
  });
}

void FirebaseManager::UpdateFirebaseUser() {
  if (!connected()) {
    Log::Error("Player record not written: no database connection");
    return;
  }
  if (!RecordLoaded()) {
    Log::Warning("Player record not written: it has not been loaded yet");
    return;
  }
  const DatabaseReference own = Own();
  own.Child("Email").SetValue(_UserData.Email);
  own.Child("BackUpEmail").SetValue(_UserData.BackUpEmail);
  own.Child("Name").SetValue(_UserData.Name);
  own.Child("AvatarIndex").SetValue(_UserData.AvatarIndex);
  // A game server keeps the score itself and refuses the write.
  if (!ScoresEarnedOnServer()) own.Child("Score").SetValue(_UserData.Score);
}

void FirebaseManager::UpdateFireBaseUser(const std::string& Email, const std::string& BackUpEmail,
                                         const std::string& Name, const std::string& Country, int avatarIndex,
                                         int Score, std::function<void(bool)> OnCompleted) {
  _UserData.AvatarIndex = avatarIndex;
  _UserData.Email = Email;
  _UserData.Name = Name;
  _UserData.Country = Country;
  _UserData.BackUpEmail = BackUpEmail;
  if (!connected()) {
    Log::Error("Firebase User not Initialized Yet");
    return;
  }
  const DatabaseReference own = Own();
  own.Child("Email").SetValue(Email);
  own.Child("BackUpEmail").SetValue(BackUpEmail);
  own.Child("Name").SetValue(Name);
  own.Child("AvatarIndex").SetValue(avatarIndex);
  if (!ScoresEarnedOnServer()) own.Child("Score").SetValue(Score);
  if (!Email.empty() && Email != "Email" && PlayerPrefs::GetString(PrefKeys::SignedInEmail, "").empty()) SignUp(Email);
  own.Child("Country").SetValue(Country).ContinueWith([OnCompleted](const BackendDone& t) {
    if (!t.IsSucceeded()) {
      if (OnCompleted) OnCompleted(false);
      return;
    }
    Log::Info("FireBase User Data Updated");
    if (OnCompleted) OnCompleted(true);
  });
}

void FirebaseManager::UploadSampleData() {
  if (!_UserData.Email.empty()) return;
  const DatabaseReference own = Own();
  own.Child("Email").SetValue("Email");
  own.Child("BackUpEmail").SetValue("BackupEmail");
  own.Child("Name").SetValue("Name");
  own.Child("AvatarIndex").SetValue(-1);
  own.Child("Country").SetValue("Country");
  if (!ScoresEarnedOnServer()) own.Child("Score").SetValue(0);
  SpritePtr first;
  if (Sound_Manager::instance && !Sound_Manager::instance->avatars.empty()) first = Sound_Manager::instance->avatars[0];
  ImageData picture = NewTexture2D(first);
  Ref<FirebaseManager> self(this);
  UploadTextureToFirebase(first ? &picture : nullptr, [self](bool ok) {
    if (FirebaseManager* m = self.get()) m->TextureUploaded(ok);
  });
}

// ---------------------------------------------------------------- the player's picture

ImageData FirebaseManager::NewTexture2D(const SpritePtr& sprite) {
  ImageData out;
  if (!sprite || !sprite->texture) return out;
  const ImageData& src = sprite->texture->image();
  const int x0 = static_cast<int>(sprite->rect.x), y0 = static_cast<int>(sprite->rect.y);
  out.width = std::max(0, static_cast<int>(sprite->rect.width));
  out.height = std::max(0, static_cast<int>(sprite->rect.height));
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  // The rectangle counts rows from the bottom; pixels are stored top row first.
  for (int row = 0; row < out.height; ++row) {
    const int srcRow = src.height - 1 - (y0 + (out.height - 1 - row));
    if (srcRow < 0 || srcRow >= src.height) continue;
    for (int col = 0; col < out.width; ++col) {
      const int sx = x0 + col;
      if (sx < 0 || sx >= src.width) continue;
      std::copy_n(&src.rgba[(static_cast<size_t>(srcRow) * src.width + sx) * 4], 4,
                  &out.rgba[(static_cast<size_t>(row) * out.width + col) * 4]);
    }
  }
  return out;
}

namespace {
// Halves the picture's pixel count (each side times 0.7), averaging the source pixels under each.
ImageData Shrink(const ImageData& in) {
  ImageData out;
  out.width = std::max(1, static_cast<int>(in.width * 0.7));
  out.height = std::max(1, static_cast<int>(in.height * 0.7));
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    const int sy0 = y * in.height / out.height, sy1 = std::max(sy0 + 1, (y + 1) * in.height / out.height);
    for (int x = 0; x < out.width; ++x) {
      const int sx0 = x * in.width / out.width, sx1 = std::max(sx0 + 1, (x + 1) * in.width / out.width);
      unsigned sum[4] = {0, 0, 0, 0};
      unsigned n = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx, ++n)
          for (int c = 0; c < 4; ++c) sum[c] += in.rgba[(static_cast<size_t>(sy) * in.width + sx) * 4 + c];
      for (int c = 0; c < 4; ++c) out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<uint8_t>(sum[c] / n);
    }
  }
  return out;
}
}  // namespace

std::vector<uint8_t> FirebaseManager::EncodeAvatarPng(const ImageData& picture) {
  ImageData current = picture;
  std::vector<uint8_t> png = EncodePng(current, 9);
  // A stored picture above the read cap could never be read back.
  while (png.size() >= kAvatarMaxBytes && (current.width > 1 || current.height > 1)) {
    current = Shrink(current);
    png = EncodePng(current, 9);
  }
  return png;
}

void FirebaseManager::UploadTextureToFirebase(const ImageData* texture, std::function<void(bool)> OnCompleted) {
  if (!texture || texture->width <= 0 || texture->height <= 0) {
    Log::Warning("Texture is null. Cannot upload to Firebase.");
    return;
  }
  downloadedTexture = Sprite::Create(std::make_shared<Texture>(*texture),
                                     Rect(0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)),
                                     Vector2{0, 0});
  Log::Info("Image Uploading Toward Firebase");
  if (!storageReference.IsValid()) {
    Log::Error("Failed to upload image to Firebase Storage: no file store");
    if (OnCompleted) OnCompleted(false);
    return;
  }
  auto report = [OnCompleted](bool ok, const std::string& error) {
    if (ok) Log::Info("Image uploaded to Firebase Storage");
    else Log::Error("Failed to upload image to Firebase Storage: " + error);
    if (OnCompleted) OnCompleted(ok);
  };
  // Encoding (and shrinking) takes milliseconds: off the frame, the answer back on the main thread.
  // The bytes go to the store from the main thread, so the store sees its work in the order the
  // frames queue it; held until then.
  PendingWork held("avatar encode");
  auto file = storageReference.Child(Parent).Child(UniqueIdentifier);
  std::thread([picture = *texture, file, report, held]() mutable {
    std::vector<uint8_t> png;
    std::string error;
    try {
      png = EncodeAvatarPng(picture);
    } catch (const std::exception& e) {
      error = e.what();
    }
    MainThreadQueue::Post([file, png = std::move(png), error, report]() mutable {
      if (!error.empty()) return report(false, error);
      file.PutBytes(std::move(png)).ContinueOnMainThread(
          [report](const BackendDone& t) { report(t.IsSucceeded(), t.Error().message); });
    });
    held.Release();
  }).detach();
}

void FirebaseManager::DownloadImageTexture() {
  Log::Info("Firebase User Get Sprite");
  loadedImage = false;
  timeToReloadTime = 0;
  const int attempt = ++downloadAttempt_;
  Ref<FirebaseManager> self(this);
  storageReference.Child(Parent).Child(UniqueIdentifier).GetBytes(kAvatarMaxBytes)
      .ContinueOnMainThread([self, attempt](const BackendTask<Bytes>& t) {
        FirebaseManager* m = self.get();
        if (!m || attempt != m->downloadAttempt_) return;  // a later attempt has started
        if (t.IsSucceeded()) {
          m->Contents = t.Result();
          m->loadedImage = true;
        } else if (t.Error().kind == BackendErrorKind::ObjectNotFound ||
                   t.Error().kind == BackendErrorKind::ObjectTooLarge) {
          m->loadedImage = true;
        } else {
          Log::Info("Firebase User load image task Cancel. Retrying");
        }
      });
  StartCoroutine(CheckForLoadImage());
}

Coroutine FirebaseManager::CheckForLoadImage() {
  while (true) {
    if (!loadedImage) {
      timeToReloadTime += 0.25f;
      if (timeToReloadTime <= 4.0f) {
        co_await WaitForSeconds(1);
        continue;
      }
      Log::Info("Firebase User retrying to load image");
      DownloadImageTexture();
      co_return;
    }
    if (!Contents.empty()) {
      ImageData picture;
      bool decoded = true;
      try {
        picture = DecodeImage(Contents);
      } catch (const std::exception& e) {
        // Not a picture: treated as none stored, so the built-in one replaces it.
        Log::Warning(std::string("Stored avatar picture does not decode: ") + e.what());
        decoded = false;
        Contents.clear();
      }
      if (decoded) {
        const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
        downloadedTexture = Sprite::Create(std::make_shared<Texture>(std::move(picture)), Rect(0, 0, w, h), Vector2{0, 0});
        if (PlayerPrefs::GetInt(PrefKeys::SelectedAvatar, 0) == -1 && Sound_Manager::instance)
          Sound_Manager::instance->avatar = downloadedTexture;
        Log::Info("Firebase User Loaded Successfully ");
        logIn = true;
        co_return;
      }
    }
    SpritePtr first;
    if (Sound_Manager::instance && !Sound_Manager::instance->avatars.empty()) first = Sound_Manager::instance->avatars[0];
    ImageData picture = NewTexture2D(first);
    Ref<FirebaseManager> self(this);
    UploadTextureToFirebase(first ? &picture : nullptr, [self](bool ok) {
      if (FirebaseManager* m = self.get()) m->TextureUploaded(ok);
    });
    co_return;
  }
}

void FirebaseManager::SetAvatar() {
  if (!Sound_Manager::instance) return;
  if (!downloadedTexture) {
    Sound_Manager::instance->GetDefaultAvatar();
    DownloadImageTexture();
  } else {
    Sound_Manager::instance->avatar = downloadedTexture;
  }
}

// ---------------------------------------------------------------- remote configuration

BackendDone FirebaseManager::FetchRemoteConfigData() {
  if (!remoteConfig) {
    BackendDone none;
    none.Fail(BackendError{BackendErrorKind::Unavailable, "no remote configuration"});
    return none;
  }
  BackendDone task = remoteConfig->Fetch(0);
  Ref<FirebaseManager> self(this);
  task.ContinueOnMainThread([self](const BackendDone& t) {
    if (FirebaseManager* m = self.get()) m->FetchComplete(t);
  });
  return task;
}

void FirebaseManager::FetchComplete(const BackendDone& fetchTask) {
  if (fetchTask.IsCancelled()) Log::Error("Fetch canceled.");
  else if (fetchTask.IsFaulted()) Log::Error("Fetch encountered an error.");
  const FetchInfo info = remoteConfig->LastFetch();
  switch (info.status) {
    case FetchStatus::Pending: Log::Info("Latest Fetch call still pending."); break;
    case FetchStatus::Throttled:
      Log::Error("Fetch throttled until " +
                 Clock::FormatIso8601(Clock::TimePoint(std::chrono::milliseconds(info.throttledEndMs))));
      break;
    case FetchStatus::Failure: Log::Error("Fetch failed for unknown reason"); break;
    case FetchStatus::Success: {
      // The values are read once they are active, so a first fetch shows them too.
      Ref<FirebaseManager> self(this);
      remoteConfig->Activate().ContinueOnMainThread([self](const BackendTask<bool>&) {
        if (FirebaseManager* m = self.get()) m->ShowData();
      });
      break;
    }
  }
}

void FirebaseManager::ShowData() {
  if (!remoteConfig) return;
  _TopPrizes.Prize1 = static_cast<int32_t>(static_cast<uint32_t>(remoteConfig->GetInt64("Prize1")));
  _TopPrizes.Prize2 = static_cast<int32_t>(static_cast<uint32_t>(remoteConfig->GetInt64("Prize2")));
  _TopPrizes.Prize3 = static_cast<int32_t>(static_cast<uint32_t>(remoteConfig->GetInt64("Prize3")));
  _TopPrizes.Prize410 = static_cast<int32_t>(static_cast<uint32_t>(remoteConfig->GetInt64("Prize410")));
  updateVersion = remoteConfig->GetString("UPDATE");
  updateVersionINT = static_cast<float>(remoteConfig->GetDouble("UPDATEINT"));
}

// ---------------------------------------------------------------- the name check

void FirebaseManager::ValidateName(const std::string& _name, std::function<void(bool)> done) {
  if (!connected()) {
    Log::Error("Error checking or saving name: no database connection");
    if (done) done(false);
    return;
  }
  Ref<FirebaseManager> self(this);
  Own().Child("Name").GetValue().ContinueOnMainThread([self, _name, done](const BackendTask<DataSnapshot>& t) {
    FirebaseManager* m = self.get();
    if (!m) return;
    if (t.IsSucceeded() && t.Result().Value().is_string() && t.Result().Value().get<std::string>() == _name) {
      Log::Info("Name is unchanged");
      if (done) done(true);
      return;
    }
    m->dbReference.Child("UsersNew").GetValue().ContinueOnMainThread([_name, done](const BackendTask<DataSnapshot>& all) {
      if (!all.IsSucceeded()) {
        Log::Error("Error checking or saving name: " + all.Error().message);
        if (done) done(false);
        return;
      }
      for (const auto& child : all.Result().Children()) {
        const json n = child.Child("Name").Value();
        if (n.is_null()) continue;
        if ((n.is_string() ? n.get<std::string>() : n.dump()) == _name) {
          Log::Error("Duplicate name found: " + _name);
          if (done) done(false);
          return;
        }
      }
      Log::Info("No duplicate found. Saving the name...");
      if (done) done(true);
    });
  });
}

// ---------------------------------------------------------------- the weekly cycle

void FirebaseManager::ResetScoresOnFirebase() {
  if (!connected()) return;
  WeeklyCycle::Options o;
  o.root = dbReference;
  o.deviceId = UniqueIdentifier;
  o.lastResetDate = lastResetDate;
  o.deviceToday = Clock::FormatDate(Clock::Now());
  o.addressesHidden = !Settings::GetString("backend.url").empty();
  o.serverResets = ScoresEarnedOnServer();
  o.worldTime = [](WeeklyCycle::WorldTimeAnswer answer) {
    // Asked on the backend's completion thread; the HTTP client is the main thread's.
    MainThreadQueue::Post([answer] {
      HttpClient::Instance().Get(world_time::BaseUrl() + "/api/timezone/utc", [answer](HttpResponse r) {
        if (!r.ok()) {
          Log::Error("Error fetching world time: " + r.error);
          answer(std::nullopt);
          return;
        }
        json body = json::parse(r.body, nullptr, false);
        Clock::TimePoint t;
        if (!body.is_object() || !body.contains("datetime") || !body["datetime"].is_string() ||
            !world_time::ParseDateTime(body["datetime"].get<std::string>(), t)) {
          answer(std::nullopt);
          return;
        }
        answer(t);
      });
    });
  };
  Ref<FirebaseManager> self(this);
  o.shouldResetScore = [self](const std::string& dates) {
    if (FirebaseManager* m = self.get()) {
      m->currentDates = dates;
      m->shouldResetScore = true;
    }
  };
  o.resetDate = [self](const std::string& date) {
    if (FirebaseManager* m = self.get()) m->serverResetDate = date;
  };
  o.trophies = [self](int v) {
    if (FirebaseManager* m = self.get()) {
      m->trophies = v;
      m->scoreFromServer_ = m->ScoresEarnedOnServer();
    }
  };
  o.zeroScores = [] {
    if (PlayerDataManager::instance) std::fill(PlayerDataManager::instance->scores.begin(), PlayerDataManager::instance->scores.end(), 0);
  };
  o.clearWinners = [] {
    if (PreviousWinnersManager::Instance) PreviousWinnersManager::Instance->ClearWinners();
  };
  o.winners = [self](const std::vector<WinnerRecord>& list) {
    PreviousWinnersManager* p = PreviousWinnersManager::Instance.get();
    if (!p) return;
    for (const auto& w : list) p->AddWinner(w.score, w.username, w.avatar, w.email, w.ID);
    p->SortWinnersByScore();
    // The winners are keyed by their records, whose photos stay stored: fetched for their cards.
    FirebaseManager* m = self.get();
    if (!m || !m->FirebaseleaderBoard || list.empty()) return;
    std::vector<std::string> keys;
    for (const auto& w : list) keys.push_back(w.ID);
    m->FirebaseleaderBoard->StartCoroutine(m->FirebaseleaderBoard->GetLeaderBoardImage(std::move(keys)));
  };
  o.resetDone = [self] {
    if (FirebaseManager* m = self.get()) m->canTopScoresBeSet = true;
  };
  o.reloadTopList = [self] {
    if (FirebaseManager* m = self.get(); m && m->FirebaseleaderBoard) m->FirebaseleaderBoard->GetTop10Names();
  };
  weekly_ = std::make_shared<WeeklyCycle>(std::move(o));
  weeklyCheck = weekly_->Run();
}

void FirebaseManager::RefreshResetDate() {
  if (!connected() || refreshingResetDate_ || !weeklyCheck.IsCompleted()) return;
  const Clock::TimePoint now = Clock::Now();
  if (lastResetDateRead_ != Clock::TimePoint{} && now - lastResetDateRead_ < std::chrono::seconds(10)) return;
  lastResetDateRead_ = now;
  refreshingResetDate_ = true;
  Ref<FirebaseManager> self(this);
  dbReference.Child("LastResetDate").GetValue().ContinueOnMainThread([self](const BackendTask<DataSnapshot>& t) {
    FirebaseManager* m = self.get();
    if (!m) return;
    m->refreshingResetDate_ = false;
    if (!t.IsSucceeded()) {
      Log::Error("Failed to retrieve last reset date: " + t.Error().message);
      return;
    }
    const json v = t.Result().Value();
    if (!v.is_string() || v.get<std::string>() <= m->serverResetDate) return;
    m->serverResetDate = v.get<std::string>();
    if (m->lastResetDate != m->serverResetDate) {
      m->currentDates = m->serverResetDate;
      m->shouldResetScore = true;
    }
    if (PlayerDataManager::instance) PlayerDataManager::instance->GetLeaderboard();
  });
}

Coroutine FirebaseManager::SetTopScores() {
  Log::Info("Setting TOP SCORES");
  std::vector<int> scores;
  for (int i = 0; i < 13; ++i) scores.push_back(Random::Range(3, 20));
  BackendDone seeds = WeeklyCycle::WriteSeeds(dbReference, scores);
  while (!seeds.IsCompleted()) co_await NextFrame();
  SetPlayerScore();
}

void FirebaseManager::SetPlayerScore() {
  if (CoinsManager::Instance) CoinsManager::Instance->SetScore(trophies);
  if (PlayerDataManager::instance) PlayerDataManager::instance->GetLeaderboard();
}
