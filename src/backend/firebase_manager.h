#pragma once
// The backend manager: connection, sign-in, the player's own record and picture, remote
// configuration and the weekly cycle's hand-over. Every backend answer it uses is handed to the
// main thread (ContinueOnMainThread) before it touches a member, so no member is shared between
// threads.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/firebase_user_data.h"
#include "platform/backend/embedded_backend.h"
#include "platform/core/coroutine.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/media/image_codec.h"
#include "platform/media/sprite.h"
#include "social/firebase_leader_board.h"

class WeeklyCycle;

class FirebaseManager : public Behaviour {
 public:
  static FirebaseManager* Instance();  // the live manager or nullptr
  static Ref<FirebaseManager> instance;
  static EventT<> OnSignInFailed;
  static EventT<> OnSignInSuccess;

  // Read by the screens.
  bool logIn = false;
  bool initializing = false;
  SpritePtr downloadedTexture;
  std::string updateVersion;
  float updateVersionINT = 0;
  LeaderBoardTopPrizes _TopPrizes;
  std::string UniqueIdentifier;
  std::string Parent;
  FirebaseUserData _UserData;
  FirebaseLeaderBoard* FirebaseleaderBoard = nullptr;

  // Service handles; empty until the first successful connection.
  DatabaseReference dbReference;
  StorageReference storageReference;
  std::shared_ptr<RemoteConfigService> remoteConfig;
  std::shared_ptr<AuthService> firebaseAuth;
  std::shared_ptr<MessagingService> messaging;
  std::shared_ptr<WinsService> wins;  // a game server's; empty on the embedded backend
  std::shared_ptr<BoardService> board;  // the player's place on the week's board

  float LoginRepeat_Time = 0;
  bool loginProcessing = false;
  std::string ResubmissionEmail;
  int loadSignIn = 0;
  std::vector<DataSnapshot> signInList;
  bool LoadLoginAndRegistration = false;

  // The weekly cycle's hand-over to the per-frame step.
  bool canTopScoresBeSet = false;
  bool shouldResetScore = false;
  std::string currentDates;
  std::string lastResetDate;
  int trophies = 0;
  // The server's reset date as the weekly check last read or wrote it; empty until it has.
  std::string serverResetDate;
  BackendDone weeklyCheck;  // the last weekly check started; completes when it has ended
  // Whether the week that ends on this Monday ("yyyy-MM-dd") has been archived.
  bool WeekArchived(const std::string& monday) const { return !serverResetDate.empty() && serverResetDate >= monday; }
  // Whether the player's own record has been read and is a registered one: nothing is written to
  // it before, or the record would be overwritten with what this run has not loaded yet.
  bool RecordLoaded() const { return LoadLoginAndRegistration && !_UserData.Email.empty(); }

  // The player's picture.
  std::vector<uint8_t> Contents;
  bool loadedImage = false;
  float timeToReloadTime = 0;

  // Whether a database connection exists.
  bool connected() const { return dbReference.IsValid(); }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Connection and sign-in.
  void Initialized();
  void Init();
  void SignIn(const std::string& email);
  void Login_Or_Register();
  void SignUp(const std::string& email);
  void TextureUploaded(bool OnCompleted);

  // The player's record, field by field.
  void SendScore(int Score);
  // With a game server the score is earned there: a won level is reported and the server adds the
  // point (the device never writes its Score); the answer's score becomes the stored score.
  bool ScoresEarnedOnServer() const { return wins != nullptr; }
  void SendWin(const LevelWin& win);
  void SendUnlock(const std::string& category, int level);
  void UpdateFirebaseUser();
  void UpdateFireBaseUser(const std::string& Email, const std::string& BackUpEmail, const std::string& Name,
                          const std::string& Country, int avatarIndex, int Score,
                          std::function<void(bool)> OnCompleted = {});
  void UploadSampleData();

  // The player's picture.
  static ImageData NewTexture2D(const SpritePtr& IMG_Sprite);
  void UploadTextureToFirebase(const ImageData* texture, std::function<void(bool)> OnCompleted = {});
  void DownloadImageTexture();
  void SetAvatar();
  // PNG of the picture, shrunk until it is below the read cap of the file store.
  static std::vector<uint8_t> EncodeAvatarPng(const ImageData& picture);
  static constexpr size_t kAvatarMaxBytes = 262144;

  // Remote configuration.
  BackendDone FetchRemoteConfigData();
  BackendDone FetchRemoteConfig() { return FetchRemoteConfigData(); }
  void ShowData();

  // The name check: answers on the main thread.
  void ValidateName(const std::string& _name, std::function<void(bool)> done);

  // The weekly cycle.
  void ResetScoresOnFirebase();
  void SetPlayerScore();
  // Reads the server's reset date again (a run that goes on past a reset learns of it); a newer one
  // is applied as the weekly check would, and the Monday rule is tried again. At most one read at a
  // time, and one every 10 s.
  void RefreshResetDate();

  // The password of an account: the address followed by the configured suffix.
  static std::string AccountPassword(const std::string& email);

 private:
  std::string lastDependencyAnswer_;  // the last failed connection answer, logged once
  Coroutine UserSignInDetail(std::string email);
  Coroutine CheckLoadForLogin();
  Coroutine CheckForLoadImage();
  Coroutine SetTopScores();
  void FetchComplete(const BackendDone& fetchTask);
  DatabaseReference Own() const { return dbReference.Child(Parent).Child(UniqueIdentifier); }

  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const PushMessage& message);
  void ReceiveMessages();

  std::shared_ptr<WeeklyCycle> weekly_;
  bool scoreFromServer_ = false;  // `trophies` is the server's count: the stored score takes it
  bool refreshingResetDate_ = false;
  std::chrono::system_clock::time_point lastResetDateRead_{};
  float messagePoll_ = 0;
  bool receiving_ = false;
  int downloadAttempt_ = 0;
};
