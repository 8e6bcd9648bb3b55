// The weekly cycle as the game runs it, on the embedded backend with a fake clock: a signed-in
// player's record and photo survive every Monday, the reset archives real scores under the
// players' keys, and a returning player is still signed in the day after.
#include <stdlib.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "backend_game_fixture.h"
#include "backend/weekly_cycle.h"
#include "platform/backend/embedded_backend.h"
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

// The ten best of a board as it stood: numeric scores, equal scores by the greater key.
std::map<std::string, int> TopTen(const json& users) {
  std::vector<std::pair<int, std::string>> all;
  for (const auto& [k, v] : users.items())
    if (v.is_object() && v.contains("Score") && v["Score"].is_number()) all.emplace_back(v["Score"].get<int>(), k);
  std::sort(all.begin(), all.end());
  std::map<std::string, int> top;
  for (size_t i = all.size() > 10 ? all.size() - 10 : 0; i < all.size(); ++i) top[all[i].second] = all[i].first;
  return top;
}

bool IsSeed(const std::string& key) { return key.rfind("Top Score ", 0) == 0 || key.rfind("Score ", 0) == 0; }

std::string Day(const std::string& monday, int plusDays, const char* time) {
  Clock::TimePoint t;
  Clock::ParseIso8601(monday + "T00:00:00Z", t);
  return Clock::FormatDate(t + std::chrono::hours(24 * plusDays)) + "T" + time + "Z";
}

// Ten weeks, Mondays 2027-01-11 to 2027-03-15, on one embedded board: this device is a player in
// Sydney (ahead of UTC) who plays midweek and early on her Monday, another device writes nothing
// but a score to its record and runs its own weekly checks, eleven more players score. Mondays are
// reset by either device, once by a game that runs across midnight, one week has no check between
// its Mondays, one Monday has no device at all, and one check cannot reach the world time.
TEST_F(WeeklyGameTest, TenWeeks) {
  SetTimeZone("Australia/Sydney");
  const std::string id = AliceOnABoard("2027-01-06T10:00:00Z", 0);
  EmbeddedBackendOptions fast;
  fast.fullSync = false;
  BackendServices other = OpenEmbeddedBackend(dir_, fast);  // the other device's client of the same board
  const DatabaseReference root = other.DatabaseRoot();
  auto get = [&](const std::string& path) { return Wait(root.Child(path).GetValue()).Result().Value(); };
  auto put = [&](const std::string& path, const json& v) { ASSERT_TRUE(Wait(root.Child(path).SetValue(v)).IsSucceeded()); };
  // The other device's weekly check at `when`; false when it failed.
  auto otherCheck = [&](const std::string& when, bool worldTime = true) {
    Clock::TimePoint now;
    Clock::ParseIso8601(when, now);
    WeeklyCycle::Options o;
    o.root = root;
    o.deviceId = "device-b";
    o.deviceToday = Clock::FormatDate(now);
    o.worldTime = [now, worldTime](WeeklyCycle::WorldTimeAnswer answer) {
      answer(worldTime ? std::optional<Clock::TimePoint>(now) : std::nullopt);
    };
    o.resetDone = [this, root] { Wait(WeeklyCycle::WriteSeeds(root, std::vector<int>(13, 7))); };
    BackendDone done = std::make_shared<WeeklyCycle>(std::move(o))->Run();
    Wait(done);
    if (engine_) Run(0.3);
    else MainThreadQueue::Drain();
    return done.IsSucceeded();
  };
  // This device: a run at `when`, logged in, optionally a win that sends `score`.
  LogCapture log;
  auto play = [&](const std::string& when, std::optional<int> score) {
    At(when.c_str());
    StartGame();
    ASSERT_TRUE(LogIn()) << when;
    ASSERT_TRUE(WeeklyCheckEnded()) << when;
    if (score) {
      CoinsManager::Instance->SetScore(*score);
      PlayerDataManager::instance->SendScores(*score);
      ASSERT_TRUE(RunUntil([&] { return get("/UsersNew/" + id + "/Score") == json(*score); })) << when;
    }
    Run(0.3);
    StopGame();
  };
  auto profileKept = [&](const std::string& when) {
    const json users = get("/UsersNew");
    for (const char* k : {"Name", "Email", "Country", "AvatarIndex", "BackUpEmail"})
      EXPECT_EQ(users[id][k], kAlice[k]) << when << " " << k;
    for (int i = 1; i <= 11; ++i)
      for (const char* k : {"Name", "Email", "Country", "AvatarIndex"})
        EXPECT_EQ(users["p" + std::to_string(i)][k], Player(i)[k]) << when << " p" << i << " " << k;
    for (const auto& [key, shade] : {std::pair<std::string, uint8_t>{id, 200}, {"p5", 90}}) {
      auto photo = Wait(other.StorageRoot().Child("UsersNew/" + key).GetBytes(262144));
      EXPECT_TRUE(photo.IsSucceeded() && photo.Result() == Photo(shade)) << when << " " << key;
    }
  };

  json winners = get("/WinnersNew");
  std::string lastReset = get("/LastResetDate").get<std::string>();
  for (int w = 0; w < 10; ++w) {
    Clock::TimePoint m;
    Clock::ParseIso8601("2027-01-11T00:00:00Z", m);
    const std::string monday = Clock::FormatDate(m + std::chrono::hours(24 * 7 * w));
    SCOPED_TRACE("the week ending " + monday);
    const bool quietWeek = w == 4;      // no device runs between the Mondays
    const bool nobodyOnMonday = w == 6;  // nor on this Monday: no reset until the next one
    // Midweek: the players score, the other device writes only a score and checks.
    for (int i = 1; i <= 11; ++i) put("/UsersNew/p" + std::to_string(i) + "/Score", (i * 7 + w * 11) % 60 + 1);
    put("/UsersNew/device-b/Score", 30 + 3 * w);
    if (!quietWeek) {
      play(Day(monday, -5, "10:00:00"), 60 + 5 * w);
      ASSERT_TRUE(otherCheck(Day(monday, -5, "12:00:00")));
      if (w == 2) {
        EXPECT_FALSE(otherCheck(Day(monday, -4, "12:00:00"), false));
        EXPECT_TRUE(log.Contains("Weekly check failed: world time unavailable"));
      }
      // Sydney's Monday begins while it is Sunday by UTC: her score still counts for the week.
      play(Day(monday, -1, "14:00:10"), std::nullopt);
    }
    EXPECT_EQ(get("/WinnersNew"), winners) << "no reset midweek";
    EXPECT_EQ(get("/LastResetDate"), lastReset);
    profileKept("midweek");
    const json before = get("/UsersNew");
    if (!quietWeek) {
      EXPECT_EQ(before[id]["Score"], 60 + 5 * w);
    }

    if (nobodyOnMonday) {
      play(Day(monday, 1, "09:00:00"), std::nullopt);
      ASSERT_TRUE(otherCheck(Day(monday, 1, "10:00:00")));
      EXPECT_EQ(get("/WinnersNew"), winners) << "no reset on a Tuesday";
      EXPECT_EQ(get("/UsersNew"), before);
      continue;
    }
    if (w == 3) {
      // A game running across midnight; the other device resets in the meantime.
      At(Day(monday, -1, "23:59:40").c_str());
      StartGame();
      ASSERT_TRUE(LogIn());
      ASSERT_TRUE(WeeklyCheckEnded());
      At(Day(monday, 0, "00:00:05").c_str());
      PlayerDataManager::instance->GetLeaderboard();
      Run(0.3);
      ASSERT_TRUE(otherCheck(Day(monday, 0, "00:00:30")));
      At(Day(monday, 0, "00:01:00").c_str());
      Run(0.3);
      PlayerDataManager::instance->GetLeaderboard();  // the next top-list load of the same run
      ASSERT_TRUE(RunUntil([&] { return PlayerPrefs::GetInt(PrefKeys::LeaderBoardApplied, 0) == 1; }));
      EXPECT_EQ(CoinsManager::Instance->GetScore(), 0);
      StopGame();
    } else if (w % 2 == 0) {
      MondayReset(Day(monday, 0, "00:00:30").c_str());  // this device resets, at 11:00 in Sydney
      ASSERT_TRUE(LogIn());
      StopGame();
    } else {
      ASSERT_TRUE(otherCheck(Day(monday, 0, "06:00:00")));
      play(Day(monday, 0, "07:00:00"), std::nullopt);
    }

    winners = get("/WinnersNew");
    lastReset = monday;
    EXPECT_EQ(get("/LastResetDate"), monday);
    std::map<std::string, int> archived;
    for (const auto& [k, v] : winners.items()) archived[k] = v["Score"].get<int>();
    EXPECT_EQ(archived, TopTen(before));
    for (const auto& [k, v] : winners.items()) {
      EXPECT_EQ(v["Name"], before[k].value("Name", "")) << k;
      EXPECT_EQ(v["Email"], before[k].value("Email", "")) << k;
    }
    if (!quietWeek) {
      ASSERT_TRUE(winners.contains(id));
      EXPECT_EQ(winners[id]["Score"], before[id]["Score"]);
      EXPECT_EQ(winners[id]["Email"], "alice@example.com");
    }
    EXPECT_TRUE(winners.contains("device-b"));  // a record with only a score
    const json after = get("/UsersNew");
    for (const auto& [k, v] : after.items())
      if (!IsSeed(k)) {
        EXPECT_EQ(v["Score"], 0) << k;
      }
    EXPECT_EQ(after["device-b"], (json{{"Score", 0}}));
    profileKept("after the reset");
  }
  EXPECT_EQ(log.Count("Firebase User Loading Sample "), 0);
  // The only failure of the ten weeks is the world time that could not be reached.
  for (const auto& line : log.Lines())
    if (line.level == LogLevel::Error) {
      EXPECT_NE(line.text.find("world time"), std::string::npos) << line.text;
    }
}

}  // namespace
}  // namespace backend_test
