// The weekly cycle as the game runs it, on the embedded backend with a fake clock: a signed-in
// player's record and photo survive every Monday, the reset archives real scores under the
// players' keys, and a returning player is still signed in the day after.
#include <stdlib.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include "backend_game_fixture.h"
#include "platform/media/image_codec.h"

using json = nlohmann::json;

namespace backend_test {
namespace {

const json kAlice = {{"Name", "Alice"},  {"Email", "alice@example.com"}, {"BackUpEmail", ""},
                     {"Country", "France"}, {"AvatarIndex", 4},           {"Score", 12}};

// A picture of one colour, so a stored photo can be told from the built-in avatar.
Bytes Photo(uint8_t shade) {
  ImageData img;
  img.width = img.height = 24;
  img.rgba.assign(24 * 24 * 4, shade);
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return EncodePng(img, 9);
}

json Player(int i) {
  return {{"Name", "Player " + std::to_string(i)}, {"Email", "p" + std::to_string(i) + "@example.com"},
          {"BackUpEmail", ""}, {"Country", "Spain"}, {"AvatarIndex", -1}, {"Score", 2 * i}};
}

json WithScore(json record, int score) {
  record["Score"] = score;
  return record;
}

class WeeklyGameTest : public GameBackendTest {
 protected:
  void TearDown() override {
    SetTimeZone(nullptr);
    GameBackendTest::TearDown();
  }
  static void SetTimeZone(const char* tz) {
    if (tz) setenv("TZ", tz, 1);
    else unsetenv("TZ");
    tzset();
  }
  static void At(const char* iso) {
    Clock::TimePoint t;
    ASSERT_TRUE(Clock::ParseIso8601(iso, t)) << iso;
    Clock::Set(t);
  }
  // Waits for the game's weekly check to end and hand its results over.
  bool WeeklyCheckEnded() {
    if (!RunUntil([&] { return manager_->initializing && manager_->weeklyCheck.IsCompleted(); })) return false;
    Run(0.3);
    return true;
  }
  Bytes StoredPhoto(const std::string& key) {
    auto t = Wait(DefaultBackend::Services().StorageRoot().Child("UsersNew/" + key).GetBytes(262144));
    return t.IsSucceeded() ? t.Result() : Bytes{};
  }
  void PutPhoto(const std::string& key, Bytes bytes) {
    ASSERT_TRUE(Wait(DefaultBackend::Services().StorageRoot().Child("UsersNew/" + key).PutBytes(std::move(bytes))).IsSucceeded());
  }
  void Put(const std::string& path, const json& v) { ASSERT_TRUE(Wait(Db().Child(path).SetValue(v)).IsSucceeded()); }

  // A first run registers the device on `when`; then its record becomes Alice's, with her photo,
  // beside eleven other players (scores 2 to 22; p5 has a photo of its own).
  std::string AliceOnABoard(const char* when, int aliceScore, int p5Score = 10) {
    At(when);
    StartGame();
    EXPECT_TRUE(LogIn());
    EXPECT_TRUE(WeeklyCheckEnded());
    const std::string id = manager_->UniqueIdentifier;
    Put("/UsersNew/" + id, WithScore(kAlice, aliceScore));
    for (int i = 1; i <= 11; ++i) Put("/UsersNew/p" + std::to_string(i), Player(i));
    Put("/UsersNew/p5/Score", p5Score);
    PutPhoto(id, Photo(200));
    PutPhoto("p5", Photo(90));
    Put("/ResetScore/IsReset", false);  // as the operator sets the board up
    StopGame();
    return id;
  }
  // A run on a Monday whose check performs the reset; it ends once the seeds are written.
  void MondayReset(const char* when) {
    At(when);
    LogCapture log;
    StartGame();
    ASSERT_TRUE(WeeklyCheckEnded());
    ASSERT_TRUE(RunUntil([&] { return Get("/ResetScore/Stage") == "done"; })) << [&] {
      std::string all;
      for (const auto& l : log.Lines()) all += l.text + "\n";
      return all;
    }();
    Run(0.3);
  }
};

// Sydney reaches Monday while it is still Sunday by UTC, before the record of this run has
// loaded: nothing is written over the record, and no registration follows.
TEST_F(WeeklyGameTest, ALocalMondayBeforeTheRecordHasLoadedWritesNothing) {
  const std::string id = AliceOnABoard("2027-02-17T10:00:00Z", 12);
  SetTimeZone("Australia/Sydney");
  At("2027-02-21T15:00:10Z");
  LogCapture log;
  StartGame();
  // The check's top-list reload runs the Monday rule before this run has read its record.
  ASSERT_TRUE(WeeklyCheckEnded());
  ASSERT_TRUE(RunUntil([&] { return manager_->FirebaseleaderBoard->loadsFinished > 0; }));
  Run(0.3);
  manager_->Login_Or_Register();
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  Run(0.5);
  EXPECT_EQ(Get("/UsersNew/" + id), kAlice);
  EXPECT_EQ(StoredPhoto(id), Photo(200));
  EXPECT_EQ(log.Count("Firebase User Loading Sample "), 0);
  EXPECT_EQ(manager_->_UserData.Name, "Alice");

  // Monday by UTC: her week's 12 points are archived, then her score is 0 and nothing else changed.
  StopGame();
  MondayReset("2027-02-22T00:00:30Z");
  ASSERT_TRUE(LogIn());
  Run(0.5);
  EXPECT_EQ(Get("/WinnersNew/" + id + "/Score"), 12);
  EXPECT_EQ(Get("/UsersNew/" + id), WithScore(kAlice, 0));
  EXPECT_EQ(StoredPhoto(id), Photo(200));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LeaderBoardApplied, 0), 1);
}

// A player who plays across midnight into Monday: the Monday rule of the running game waits for
// the week's archive, which holds her real score.
TEST_F(WeeklyGameTest, AGameRunningIntoMondayHasItsScoreArchived) {
  const std::string id = AliceOnABoard("2027-01-09T10:00:00Z", 30);
  At("2027-01-10T23:59:40Z");
  StartGame();
  ASSERT_TRUE(LogIn());
  ASSERT_TRUE(WeeklyCheckEnded());
  At("2027-01-11T00:00:05Z");
  PlayerDataManager::instance->GetLeaderboard();  // the last step of a win, just after midnight
  Run(0.5);
  manager_->ResetScoresOnFirebase();  // the next run's check, here in the same run
  ASSERT_TRUE(WeeklyCheckEnded());
  ASSERT_TRUE(RunUntil([&] { return Get("/ResetScore/Stage") == "done"; }));
  Run(0.5);
  EXPECT_EQ(Get("/WinnersNew/" + id),
            (json{{"Score", 30}, {"Name", "Alice"}, {"AvatarIndex", 4}, {"Email", "alice@example.com"}}));
  EXPECT_EQ(Get("/UsersNew/" + id), WithScore(kAlice, 0));
  // The new week starts at 0 here too, and stays so when the game starts again.
  EXPECT_EQ(CoinsManager::Instance->GetScore(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LeaderBoardApplied, 0), 1);
  CoinsManager::Instance->SetScore(2);
  StopGame();
  At("2027-01-11T08:00:00Z");
  StartGame();
  ASSERT_TRUE(WeeklyCheckEnded());
  EXPECT_EQ(CoinsManager::Instance->GetScore(), 2);
}

// Another device performs the reset; on Tuesday this one is still Alice, signed in by her address,
// with her photo, at score 0.
TEST_F(WeeklyGameTest, AReturningPlayerKeepsTheProfileAcrossTheReset) {
  const std::string id = AliceOnABoard("2027-01-06T10:00:00Z", 30);
  MondayReset("2027-01-11T09:00:00Z");
  StopGame();

  At("2027-01-12T09:00:00Z");
  LogCapture log;
  StartGame();
  bool signedIn = false, failed = false;
  const auto onSuccess = FirebaseManager::OnSignInSuccess.AddListener([&] { signedIn = true; });
  const auto onFailure = FirebaseManager::OnSignInFailed.AddListener([&] { failed = true; });
  ASSERT_TRUE(RunUntil([&] { return manager_->initializing; }));
  manager_->SignIn("alice@example.com");
  ASSERT_TRUE(RunUntil([&] { return manager_->logIn; }));
  Run(0.5);
  FirebaseManager::OnSignInSuccess.RemoveListener(onSuccess);
  FirebaseManager::OnSignInFailed.RemoveListener(onFailure);
  EXPECT_TRUE(signedIn);
  EXPECT_FALSE(failed);
  EXPECT_EQ(log.Count("Firebase User Loading Sample "), 0);
  EXPECT_EQ(Get("/UsersNew/" + id), WithScore(kAlice, 0));
  EXPECT_EQ(StoredPhoto(id), Photo(200));
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(Get("/UsersNew/p" + std::to_string(i)), WithScore(Player(i), 0)) << i;
  EXPECT_EQ(Get("/UsersNew/Top Score 1/Name"), "Brivo");
}

// The winners are kept under their records' keys, with their addresses; a winner's own photo is
// fetched for the winners' cards.
TEST_F(WeeklyGameTest, WinnersKeepTheirKeysAddressesAndPhotos) {
  const std::string id = AliceOnABoard("2027-01-06T10:00:00Z", 30, 100);
  MondayReset("2027-01-11T09:00:00Z");
  PreviousWinnersManager* winners = PreviousWinnersManager::Instance.get();
  ASSERT_TRUE(winners);
  ASSERT_EQ(winners->winnersList.size(), 10u);
  EXPECT_EQ(winners->winnersList[0].ID, "p5");
  EXPECT_EQ(winners->winnersList[0].email, "p5@example.com");
  EXPECT_EQ(winners->winnersList[0].score, 100);
  EXPECT_EQ(winners->winnersList[1].ID, id);
  EXPECT_EQ(winners->winnersList[1].email, "alice@example.com");
  ASSERT_TRUE(RunUntil([&] { return manager_->FirebaseleaderBoard->ImageOf("p5") != nullptr; }));
  SpritePtr photo = manager_->FirebaseleaderBoard->ImageOf("p5");
  ASSERT_TRUE(photo && photo->texture);
  EXPECT_EQ(photo->texture->image().rgba, DecodeImage(Photo(90)).rgba);
  EXPECT_EQ(StoredPhoto("p5"), Photo(90));
}

}  // namespace
}  // namespace backend_test
