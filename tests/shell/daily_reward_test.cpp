// The daily reward: judged by world time (the embedded answer or a loopback service), the claim
// stored at once in one fixed form, 50 coins or 100 after a watched video.
#include "fixtures/http_test_server.h"
#include "shell/daily_rewards.h"
#include "shell/world_time.h"
#include "platform/core/main_thread_queue.h"
#include "shell_fixture.h"

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>
#include "state/coins_manager.h"

namespace shell_test {
namespace {

constexpr const char* kPanel = "DailyRewardUI/dailyRewardPanel";

Clock::TimePoint At(const std::string& iso) {
  Clock::TimePoint t;
  EXPECT_TRUE(WorldTime::ParseDatetime(iso, t)) << iso;
  return t;
}

class DailyRewardTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    PlayerPrefs::SetInt(PrefKeys::PayoutsShown, 1);
  }
  // Opens the menu and lets the world-time answer arrive.
  void OpenMenu() {
    Open("MainMenu");
    Run(0.3);
  }
  void ServeWorldTime(const std::string& body, int status = 200) {
    server_.SetHandler("/api/ip", [body, status](const HttpTestServer::Request&, HttpTestServer::Reply& r) {
      r.status = status;
      r.body = body;
      r.contentType = "application/json";
    });
    Settings::Set("worldtime.base_url", server_.BaseUrl());
    server_.ResetCounts();
  }
  // Opens the menu and runs until `done` holds after the service was asked (at most 2 s of wall
  // time); without `done`, for answers that must change nothing, a fixed 0.3 s.
  void OpenMenuAndWaitForTheService(const std::function<bool()>& done = {}) {
    Open("MainMenu");
    // The level picture prefetch may be ahead of it in the client's queue.
    engine->RunUntil([&] { return server_.RequestCount("/api/ip") > 0; }, 60);
    for (int i = 0; i < (done ? 400 : 60) && !(done && done()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Tick();
    }
  }
  HttpTestServer server_;
};

struct DueCase {
  const char* name;
  const char* stored;  // nullptr: no key
  bool due;
};

// The device clock and the embedded service agree here: 2026-12-22T12:00:00Z.
TEST_F(DailyRewardTest, DueOncePer24HoursOfWorldTime) {
  const DueCase cases[] = {
      {"first start", nullptr, true},
      {"23 h 59 min ago", "2026-12-21T12:01:00Z", false},
      {"exactly 24 h ago", "2026-12-21T12:00:00Z", true},
      {"two days ago, with an offset", "2026-12-20T14:00:00+02:00", true},
      {"an hour ago, written with an offset", "2026-12-22T12:00:00+01:00", false},
  };
  for (const DueCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::Close();
    PlayerPrefs::SetInt(PrefKeys::PayoutsShown, 1);
    Clock::Set(At("2026-12-22T12:00:00Z"));
    if (c.stored) PlayerPrefs::SetString(PrefKeys::LastRewardTime, c.stored);
    LogCapture log;
    OpenMenu();
    EXPECT_EQ(Shown(kPanel), c.due);
    EXPECT_EQ(log.Contains("Not eligible for daily reward yet!"), !c.due);
    EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LastRewardTime), c.due ? "2026-12-22T12:00:00Z" : c.stored);
  }
}

TEST_F(DailyRewardTest, WorldTimeDecidesWhateverTheDeviceClockSays) {
  PlayerPrefs::SetString(PrefKeys::LastRewardTime, "2026-12-22T11:00:00Z");
  // The device clock says an hour later; the service says a day and an hour later.
  ServeWorldTime(R"({"abbreviation":"CET","datetime":"2026-12-23T12:00:00.123456+01:00","day_of_week":3})");
  OpenMenuAndWaitForTheService([&] { return Shown(kPanel); });
  EXPECT_TRUE(Shown(kPanel));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LastRewardTime), "2026-12-23T11:00:00Z");

  // Now the device clock jumps two days ahead while the service is still at the claim.
  Clock::Set(At("2026-12-25T12:00:00Z"));
  ServeWorldTime(R"({"datetime":"2026-12-23T12:30:00+01:00"})");
  LogCapture log;
  OpenMenuAndWaitForTheService([&] { return log.Contains("Not eligible for daily reward yet!"); });
  EXPECT_TRUE(log.Contains("Not eligible for daily reward yet!"));
  EXPECT_FALSE(Shown(kPanel));
}

// With a game server and no world-time service of its own, the server's clock decides, never the
// device's: a clock set years ahead neither opens the panel nor stores its date.
TEST_F(DailyRewardTest, WithAGameServerItsClockDecides) {
  PlayerPrefs::SetString(PrefKeys::LastRewardTime, "2026-12-22T11:00:00Z");
  ServeWorldTime(R"({"datetime":"2026-12-22T12:00:00+00:00"})");
  Settings::Set("worldtime.base_url", "");
  Settings::Set("backend.url", server_.BaseUrl() + "/");
  Clock::Set(At("2030-06-01T00:00:00Z"));
  LogCapture log;
  OpenMenuAndWaitForTheService([&] { return log.Contains("Not eligible for daily reward yet!"); });
  EXPECT_EQ(server_.RequestCount("/api/ip"), 1);
  EXPECT_TRUE(log.Contains("Not eligible for daily reward yet!"));
  EXPECT_FALSE(Shown(kPanel));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LastRewardTime), "2026-12-22T11:00:00Z");

  // A day later by the server's clock: due, and the server's time is what is stored.
  ServeWorldTime(R"({"datetime":"2026-12-23T12:00:00+00:00"})");
  Settings::Set("worldtime.base_url", "");
  OpenMenuAndWaitForTheService([&] { return Shown(kPanel); });
  EXPECT_TRUE(Shown(kPanel));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LastRewardTime), "2026-12-23T12:00:00Z");
}

TEST_F(DailyRewardTest, FailedOrUnreadableAnswersChangeNothing) {
  struct Bad {
    const char* name;
    std::string body;
    int status;
    bool logged;
  };
  const Bad cases[] = {{"server error", "{}", 500, false},
                       {"no datetime", R"({"unixtime": 1766400000})", 200, true},
                       {"datetime not a date", R"({"datetime": "tomorrow"})", 200, true},
                       {"not JSON", "<html>", 200, true}};
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::SetString(PrefKeys::LastRewardTime, "2026-12-01T10:00:00Z");
    ServeWorldTime(c.body, c.status);
    LogCapture log;
    std::function<bool()> logged;
    if (c.logged) logged = [&] { return log.Contains("World time reply not readable"); };
    OpenMenuAndWaitForTheService(logged);
    EXPECT_FALSE(Shown(kPanel));
    EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LastRewardTime), "2026-12-01T10:00:00Z");
    EXPECT_EQ(log.Contains("World time reply not readable"), c.logged);
  }
  // Nothing answering at all: quiet too.
  Settings::Set("worldtime.base_url", "http://127.0.0.1:1");
  LogCapture log;
  Open("MainMenu");
  Run(1.0);
  EXPECT_FALSE(Shown(kPanel));
  EXPECT_FALSE(log.Contains("World time"));
}

TEST_F(DailyRewardTest, UnreadableStoredTimeCountsAsNeverClaimed) {
  // What an older build wrote with the device's own date format.
  PlayerPrefs::SetString(PrefKeys::LastRewardTime, "22/12/2026 11:00:00");
  LogCapture log;
  OpenMenu();
  EXPECT_TRUE(Shown(kPanel));
  EXPECT_TRUE(log.Has(LogLevel::Warning,
                      "Stored daily reward time \"22/12/2026 11:00:00\" is not readable: counted as never claimed"));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LastRewardTime), "2026-12-22T12:00:00Z");
}

TEST_F(DailyRewardTest, CollectGivesFiftyAndTheClaimHoldsWithoutCollecting) {
  PlayerPrefs::Close();
  PlayerPrefs::SetInt(PrefKeys::PayoutsShown, 1);
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, 10);
  OpenMenu();
  ASSERT_TRUE(Shown(kPanel));
  Run(0.3);  // the card pops in
  Press(std::string(kPanel) + "/Card/CollectReward");
  EXPECT_FALSE(Shown(kPanel));
  EXPECT_EQ(CoinsManager::Instance->GetCoins(), 60);
  EXPECT_EQ(TextOf("MainmenuScreen/TopBar/Coins/coinsAmount"), "60");

  // Opened again the same day: no second offer, claimed or not.
  Open("CategorySelection");
  OpenMenu();
  EXPECT_FALSE(Shown(kPanel));
}

TEST_F(DailyRewardTest, VideoGivesOneHundredAndAnUnfinishedOneLeavesThePanelOpen) {
  Settings::Set("ads.sim.ad_length_s", "1");
  PlayerPrefs::Close();
  PlayerPrefs::SetInt(PrefKeys::PayoutsShown, 1);
  OpenMenu();
  Run(1.0);  // a rewarded ad is loaded by now
  ASSERT_TRUE(Shown(kPanel));

  // Closed before the end: no coins, the panel stays.
  Press(std::string(kPanel) + "/Card/Get2XReward");
  Run(0.3);
  Back();
  Run(0.2);
  EXPECT_TRUE(Shown(kPanel));
  EXPECT_EQ(CoinsManager::Instance->GetCoins(), 0);

  Run(1.0);  // the next ad loads
  Press(std::string(kPanel) + "/Card/Get2XReward");
  Run(1.3);
  Back();
  Run(0.2);
  EXPECT_FALSE(Shown(kPanel));
  EXPECT_EQ(CoinsManager::Instance->GetCoins(), 100);
}

TEST(WorldTimeTest, ReadsTheServiceFormsAndRefusesTheRest) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: refused
  };
  const Case cases[] = {{"2026-12-22T10:15:30Z", "2026-12-22T10:15:30Z"},
                        {"2026-12-22T10:15:30.5+05:30", "2026-12-22T04:45:30Z"},
                        {"2026-12-22T01:00:00-03:00", "2026-12-22T04:00:00Z"},
                        {"2026-12-22 10:15:30", "2026-12-22T10:15:30Z"},
                        {"2026-02-31T10:00:00Z", nullptr},
                        {"2026-12-22T10:15", nullptr},
                        {"2026-12-22T10:15:30+0530", nullptr},
                        {"12/22/2026 10:15:30 AM", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    Clock::TimePoint t;
    bool ok = WorldTime::ParseDatetime(c.text, t);
    EXPECT_EQ(ok, c.utc != nullptr) << c.text;
    if (ok && c.utc) EXPECT_EQ(Clock::FormatIso8601(t), c.utc) << c.text;
  }
  // The embedded answer reads back as the clock it came from.
  Clock::TimePoint now = At("2026-12-22T12:34:56Z");
  auto j = nlohmann::json::parse(WorldTime::LocalAnswer(now));
  Clock::TimePoint back;
  ASSERT_TRUE(WorldTime::ParseDatetime(j.at("datetime").get<std::string>(), back));
  EXPECT_EQ(back, now);
}

}  // namespace
}  // namespace shell_test
