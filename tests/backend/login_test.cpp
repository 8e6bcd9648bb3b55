// The backend manager's connection, registration and log-in, the record writers and the score of
// a win, on the embedded backend.
#include "backend/firebase_blocked_user.h"
#include "backend_game_fixture.h"
#include "shell/shell_backend.h"
#include "platform/media/image_codec.h"

#include <nlohmann/json.hpp>

#include <fstream>

using json = nlohmann::json;

namespace backend_test {
namespace {

std::vector<std::string> InfoLines(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& l : log.Lines()) out.push_back(l.text);
  return out;
}

// Index of the first line equal to text at or after `from`; -1 when none.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i] == text) return i;
  return -1;
}

TEST_F(GameBackendTest, FreshInstallRegistersAndASecondRunReturns) {
  LogCapture log;
  StartGame();
  // The first attempt waits for 1.5 s of running.
  Run(1.4);
  EXPECT_FALSE(manager_->connected());
  ASSERT_TRUE(LogIn());
  const std::string id = manager_->UniqueIdentifier;
  ASSERT_FALSE(id.empty());

  // Registration: the own record read, the placeholder and the picture, the second pass, the picture.
  const auto lines = InfoLines(log);
  int at = Find(lines, " Login & User Registration ");
  at = Find(lines, "Firebase User Loading Sample ", at);
  at = Find(lines, "Repeat RegisterRealTime ", at);
  const int again = Find(lines, " Login & User Registration ", at);
  at = Find(lines, "Firebase User Loaded Successfully ", again);
  EXPECT_GE(at, 0) << testing::PrintToString(lines);

  EXPECT_EQ(Get("/UsersNew/" + id), (json{{"Email", "Email"}, {"BackUpEmail", "BackupEmail"}, {"Name", "Name"},
                                           {"AvatarIndex", -1}, {"Country", "Country"}, {"Score", 0}}));
  EXPECT_EQ(manager_->_UserData.Email, "Email");
  EXPECT_FALSE(manager_->_UserData.IsRegister());
  // The stored picture is the first built-in avatar, pixel for pixel.
  auto bytes = Wait(DefaultBackend::Services().StorageRoot().Child("UsersNew/" + id).GetBytes(262144));
  ASSERT_TRUE(bytes.IsSucceeded());
  EXPECT_EQ(DecodeImage(bytes.Result()).rgba, TestAvatar()->texture->image().rgba);
  ASSERT_TRUE(manager_->downloadedTexture);
  EXPECT_EQ(manager_->downloadedTexture->texture->image().rgba, TestAvatar()->texture->image().rgba);

  // A second run: a returning device, no registration.
  StopGame();
  log.Clear();
  StartGame();
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(manager_->UniqueIdentifier, id);
  EXPECT_EQ(log.Count("Firebase User Loading Sample "), 0);
  EXPECT_EQ(log.Count("Repeat RegisterRealTime "), 0);
  EXPECT_EQ(log.Count("Firebase User Loaded Successfully "), 1);
}

TEST_F(GameBackendTest, AWinWritesTheScoreUnlessTheDeviceIsBlocked) {
  StartGame();
  ASSERT_TRUE(LogIn());
  const std::string own = "/UsersNew/" + manager_->UniqueIdentifier + "/Score";
  LogCapture log;
  PlayerDataManager::instance->SendScores(7);
  RunUntil([&] { return Get(own) == json(7); });
  EXPECT_EQ(Get(own), json(7));
  EXPECT_EQ(manager_->_UserData.Score, 7);
  EXPECT_TRUE(log.Has(LogLevel::Info, "SENDING SCORE:7"));

  // An operator blocks the device; the check a moment after start marks it for good.
  Wait(Db().Child("Blocked").Child(manager_->UniqueIdentifier).SetValue(true));
  Wait(Db().Child("Blocked").Child("someone-else").SetValue(true));
  auto* blocked = manager_->gameObject()->AddComponent<FirebaseBlockedUser>();
  RunUntil([] { return PlayerPrefs::GetInt(PrefKeys::blocked, 0) == 1; });
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::blocked, 0), 1);
  EXPECT_EQ(blocked->blockedValues.size(), 2u);

  PlayerDataManager::instance->SendScores(9);
  Run(0.5);
  EXPECT_EQ(Get(own), json(7));
  EXPECT_EQ(manager_->_UserData.Score, 7);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "BLOCKED USER"));
}

// The weekly check zeroes the score of a week gone by, never what a fresh install scored before the
// check first answered (a win in its first seconds).
TEST_F(GameBackendTest, TheFirstWeeklyCheckKeepsAFreshInstallsScore) {
  StartGame();
  CoinsManager::Instance->SetScore(3);
  ASSERT_TRUE(RunUntil([] { return !PlayerPrefs::GetString(PrefKeys::LastResetDate, "").empty(); }));
  const std::string week = PlayerPrefs::GetString(PrefKeys::LastResetDate, "");
  EXPECT_EQ(CoinsManager::Instance->GetScore(), 3) << "a fresh install's first score stays";

  // A device whose stored week is an older one starts the new week at 0.
  StopGame();
  PlayerPrefs::Open(Paths::Combine(dir_, "prefs.sqlite"));
  PlayerPrefs::SetString(PrefKeys::LastResetDate, "2026-12-14");
  PlayerPrefs::Close();
  StartGame();
  CoinsManager::Instance->SetScore(3);
  ASSERT_TRUE(RunUntil([&] { return PlayerPrefs::GetString(PrefKeys::LastResetDate, "") == week; }));
  EXPECT_EQ(CoinsManager::Instance->GetScore(), 0);
}

TEST_F(GameBackendTest, SignInMatchesOnlyThisDevicesRecord) {
  StartGame();
  ASSERT_TRUE(RunUntil([&] { return manager_->initializing; }));
  const std::string id = manager_->UniqueIdentifier;
  Wait(Db().Child("UsersNew").Child(id).SetValue(
      json{{"Email", "ann@example.com"}, {"BackUpEmail", "ann.b@example.com"}, {"Name", "Ann"}, {"Score", 12}}));
  Wait(Db().Child("UsersNew/other-device").SetValue(
      json{{"Email", "bob@example.com"}, {"BackUpEmail", ""}, {"Name", "Bob"}, {"Score", 3}}));
  int ok = 0, failed = 0;
  FirebaseManager::OnSignInSuccess.AddListener([&] { ++ok; }, manager_);
  FirebaseManager::OnSignInFailed.AddListener([&] { ++failed; }, manager_);

  manager_->SignIn("bob@example.com");  // another device's address
  RunUntil([&] { return failed == 1; });
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(ok, 0);
  // Only the own record was read: nobody else's address reached the device.
  ASSERT_EQ(manager_->signInList.size(), 1u);
  EXPECT_EQ(manager_->signInList[0].Key(), id);

  manager_->SignIn("ann.b@example.com");  // by the second address
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(manager_->_UserData.Name, "Ann");
  EXPECT_EQ(manager_->_UserData.Score, 12);
}

TEST_F(GameBackendTest, BeforeTheConnectionNothingIsReadAndASignInWaitsForIt) {
  LogCapture log;
  StartGame();
  int failed = 0;
  FirebaseManager::OnSignInFailed.AddListener([&] { ++failed; }, manager_);
  manager_->Login_Or_Register();
  EXPECT_TRUE(log.Has(LogLevel::Error, "db Reference was null"));
  manager_->SignIn("nobody@example.com");
  EXPECT_EQ(manager_->ResubmissionEmail, "nobody@example.com");
  Run(1.0);
  EXPECT_EQ(failed, 0);
  // Connected, the remembered request runs: no record of this device carries the address.
  ASSERT_TRUE(RunUntil([&] { return failed == 1; }));
  EXPECT_TRUE(manager_->ResubmissionEmail.empty());
  EXPECT_FALSE(manager_->logIn);
}

TEST_F(GameBackendTest, PrizesAreReadOnceTheFirstFetchIsActive) {
  StartGame();
  ASSERT_TRUE(RunUntil([&] { return manager_->_TopPrizes.Prize1 != 0; }));
  EXPECT_EQ(manager_->_TopPrizes.Prize1, 100);
  EXPECT_EQ(manager_->_TopPrizes.Prize2, 50);
  EXPECT_EQ(manager_->_TopPrizes.Prize3, 25);
  EXPECT_EQ(manager_->_TopPrizes.Prize410, 10);
  EXPECT_EQ(manager_->updateVersion, "0.1.0");
  EXPECT_FLOAT_EQ(manager_->updateVersionINT, 0.1f);
}

// The shell's calls reach the manager: opening the store fetches the prizes again, and a screen
// that shows the avatar shows the downloaded photo.
TEST_F(GameBackendTest, TheShellRefetchesThePrizesAndShowsTheDownloadedPhoto) {
  StartGame();
  ASSERT_TRUE(RunUntil([&] { return manager_->_TopPrizes.Prize1 == 100; }));
  Paths::WriteAllTextAtomic(Paths::Combine(dir_, "remote_config.toml"),
                            "Prize1 = 777\nPrize2 = 50\nPrize3 = 25\nPrize410 = 10\nUPDATEINT = 0.1\n");
  ShellBackend::FetchRemoteConfig();
  EXPECT_TRUE(RunUntil([&] { return manager_->_TopPrizes.Prize1 == 777; }));
  EXPECT_EQ(manager_->_TopPrizes.Prize2, 50);

  SpritePtr photo = TestAvatar();
  manager_->downloadedTexture = photo;
  ShellBackend::SetAvatar();
  EXPECT_EQ(Sound_Manager::instance->avatar.get(), photo.get());
}

TEST_F(GameBackendTest, NameCheck) {
  StartGame();
  ASSERT_TRUE(LogIn());
  Wait(Db().Child("UsersNew").Child(manager_->UniqueIdentifier).Child("Name").SetValue("Zed"));
  Wait(Db().Child("UsersNew/other/Name").SetValue("Ann"));
  Wait(Db().Child("UsersNew/Top Score 1").SetValue(json{{"Name", "Brivo"}, {"Score", 45}}));
  struct Case {
    const char* name;
    bool accepted;
    const char* line;
  } cases[] = {
      {"Zed", true, "Name is unchanged"},
      {"ann", true, "No duplicate found. Saving the name..."},
      {"Ann", false, "Duplicate name found: Ann"},
      {"Brivo", false, "Duplicate name found: Brivo"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    std::optional<bool> answer;
    manager_->ValidateName(c.name, [&](bool ok) { answer = ok; });
    RunUntil([&] { return answer.has_value(); });
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(*answer, c.accepted) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name;
  }
}

TEST_F(GameBackendTest, APictureIsShrunkUnderTheReadCapAndAStoredPictureThatDoesNotDecodeIsReplaced) {
  // Noise does not compress: 600 x 600 of it is about 1 MB as PNG.
  ImageData noise;
  noise.width = noise.height = 600;
  noise.rgba.resize(600 * 600 * 4);
  uint32_t x = 12345;
  for (auto& b : noise.rgba) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
  const auto png = FirebaseManager::EncodeAvatarPng(noise);
  EXPECT_LT(png.size(), FirebaseManager::kAvatarMaxBytes);
  const ImageData back = DecodeImage(png);
  EXPECT_GT(back.width, 100);
  EXPECT_EQ(back.width, back.height);

  StartGame();
  ASSERT_TRUE(LogIn());
  const auto file = DefaultBackend::Services().StorageRoot().Child("UsersNew/" + manager_->UniqueIdentifier);
  Wait(file.PutBytes(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'}));
  LogCapture log;
  manager_->logIn = false;
  manager_->DownloadImageTexture();
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  EXPECT_TRUE(log.Contains("Stored avatar picture does not decode"));
  EXPECT_EQ(DecodeImage(Wait(file.GetBytes(262144)).Result()).rgba, TestAvatar()->texture->image().rgba);
}

TEST_F(GameBackendTest, PushTokenIsMadeOnceAndInjectedMessagesArriveOnce) {
  LogCapture log;
  StartGame();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Received Registration Token: "); }));
  std::string token;
  for (const auto& l : log.Lines())
    if (l.text.rfind("Received Registration Token: ", 0) == 0) token = l.text.substr(29);
  ASSERT_EQ(token.size(), 32u);

  // Written whole, then put in place: the game may take the file away at any moment.
  const std::string staged = Paths::Combine(dir_, "push_messages.staged");
  std::ofstream(staged) << "from a file\n";
  std::filesystem::rename(staged, Paths::Combine(dir_, "push_messages.txt"));
  Wait(Db().Child("Messages").Child(token).Child("n1").SetValue("from the tool"));
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Message: from the tool") && log.Contains("Message: from a file"); }));
  Run(5);
  EXPECT_EQ(log.Count("Message: from a file"), 1);
  EXPECT_EQ(log.Count("Message: from the tool"), 1);

  StopGame();
  log.Clear();
  StartGame();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Received Registration Token: "); }));
  EXPECT_TRUE(log.Contains("Received Registration Token: " + token));
}

}  // namespace
}  // namespace backend_test
