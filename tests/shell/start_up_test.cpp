// Start-up: the splash fills its bar, waits for sign-in and opens the main menu; the update prompt
// and the daily reward on arrival. One case per kind of start.
#include "backend/firebase_manager.h"
#include "scenes/splash_screen.h"
#include "platform/media/video_decoder.h"
#include "platform/media/video_player.h"
#include "shell/splash.h"
#include "shell/update_check.h"
#include "shell_fixture.h"

#include <limits>
#include <sstream>

namespace shell_test {
namespace {

struct StartCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> settings;
  bool returning;      // the day's reward already claimed, notices seen
  float remoteVersion; // announced by remote configuration
  bool menu;           // the main menu is open after 12 s
  bool reward;         // with the reward panel
  bool update;         // with the update prompt
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUpTest : public ShellTest, public ::testing::WithParamInterface<StartCase> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterSplashScreen();
    PlayerPrefs::Close();  // a first start unless the case says otherwise
    PlayerPrefs::SetInt(PrefKeys::Sound, 1);
    PlayerPrefs::SetInt(PrefKeys::TutorialComplete, 1);
  }
};

TEST_P(StartUpTest, Run) {
  const StartCase& c = GetParam();
  Settings::Set("app.version", "1.5");
  for (const auto& [k, v] : c.settings) Settings::Set(k, v);
  if (c.returning) PlayerPrefs::SetString(PrefKeys::LastRewardTime, "2026-12-22T11:00:00Z");
  LogCapture log;
  Open("SplashScreen");
  ASSERT_NE(FirebaseManager::Instance(), nullptr);
  FirebaseManager::Instance()->updateVersionINT = c.remoteVersion;

  // Two seconds of waiting and 99 steps of 0.06 s: still the splash just before the end.
  Run(7.6);
  EXPECT_EQ(ActiveScreen(), "SplashScreen");
  Run(4.4);
  EXPECT_EQ(ActiveScreen(), c.menu ? "MainMenu" : "SplashScreen");
  if (c.menu) {
    Run(0.5);
    EXPECT_EQ(Shown("DailyRewardUI/dailyRewardPanel"), c.reward);
    EXPECT_EQ(Shown("UpdateCheck/updatePanel"), c.update);
    std::ostringstream line;
    line << "Update version " << static_cast<double>(c.remoteVersion);
    EXPECT_TRUE(log.Contains(line.str())) << line.str();
  } else {
    // The bar is full and the splash says, now and then, what it waits for.
    EXPECT_EQ(TextOf("Percentage"), "98%");
    EXPECT_NEAR(Find("LoadingTrack/Loading_bar")->GetComponent<Image>()->fillAmount, 0.99f, 1e-3);
    EXPECT_TRUE(log.Contains("Splash: waiting for sign-in"));
    Run(10);
    EXPECT_EQ(ActiveScreen(), "SplashScreen");
    EXPECT_TRUE(log.Contains("Splash: still waiting for sign-in after 10 s"));
    // Signed in at last: the menu follows within the next poll.
    FirebaseManager::Instance()->logIn = true;
    Run(1.1);
    EXPECT_EQ(ActiveScreen(), "MainMenu");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpTest,
    ::testing::Values(StartCase{"FirstRun", {}, false, 0, true, true, false},
                      StartCase{"ReturningRun", {}, true, 0, true, false, false},
                      StartCase{"NoNetwork", {{"device.offline", "true"}}, true, 2, true, false, false},
                      StartCase{"BackendNeverLogsIn", {{"backend.local_sign_in", "false"}}, true, 0, false, false,
                                false},
                      StartCase{"UpdateAnnounced", {}, true, 2, true, false, true},
                      StartCase{"UpdateNotNewer", {}, true, 1, true, false, false},
                      // A version that reads as no number cannot be judged older: the prompt stays.
                      StartCase{"UpdateNotANumber", {}, true, std::numeric_limits<float>::quiet_NaN(), true, false,
                                true},
                      // 1.5.2 counts as 1.5: announcing 1 asks nobody to update.
                      StartCase{"ThreePartVersionCountsByItsFirstTwo", {{"app.version", "1.5.2"}}, true, 1, true, false,
                                false}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return i.param.name; });

// A bar that starts full goes straight to the sign-in wait: the menu follows the 2 s wait.
TEST_F(ShellTest, FullBarSkipsTheFill) {
  RegisterSplashScreen();
  Open("SplashScreen");
  Find("LoadingTrack/Loading_bar")->GetComponent<Image>()->fillAmount = 1;
  Run(1.8);
  EXPECT_EQ(ActiveScreen(), "SplashScreen");
  Run(0.4);
  EXPECT_EQ(ActiveScreen(), "MainMenu");
}

// The intro clip plays over the background: its still first frame until the player shows one, and
// the logo only when there is no clip to play.
TEST_F(ShellTest, IntroClipPlaysBehindTheBarWithItsStillFirst) {
  RegisterSplashScreen();
  Open("SplashScreen");
  GameObject* still = Find("VideoHolder/Video/firstFrame");
  ASSERT_NE(still, nullptr);
  EXPECT_FALSE(Find("Logo")->activeSelf());
  auto* player = Find("VideoHolder/Video")->GetComponent<VideoPlayer>();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(engine->RunUntil([&] { return player->isPrepared(); }, 10.0));
  Tick();
  EXPECT_FALSE(still->activeSelf());
  EXPECT_EQ(player->width(), 360);

  player->errorReceived.Invoke("gone");
  EXPECT_TRUE(Find("Logo")->activeSelf());
  EXPECT_FALSE(Find("VideoHolder")->activeSelf());
}

// Without the video module the splash still opens, the logo and tagline standing in for the clip,
// and the log says why.
TEST_F(ShellTest, SplashWithoutVideoDecodingShowsItsLogo) {
  VideoDecoder::SetModulePath("/nonexistent/libtwinpix_video.so");
  RegisterSplashScreen();
  LogCapture log;
  Open("SplashScreen");
  EXPECT_TRUE(Find("Logo")->activeSelf());
  EXPECT_EQ(Find("VideoHolder"), nullptr);
  EXPECT_TRUE(log.Contains("no video decoding")) << "no line says why the clip is missing";
}

TEST(UpdateCheckTest, VersionsParseAsPlainDecimals) {
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion("2"), 2.0);
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion("1.5.2"), 1.5);
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion("0.1.0"), 0.1);
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion("1.5.x"), 0.0);
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion("1.5.2.7"), 0.0);
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion("beta"), 0.0);
  EXPECT_DOUBLE_EQ(UpdateCheck::ParseVersion(""), 0.0);
}

TEST_F(ShellTest, UpdateButtonOpensTheStorePageWithoutAShell) {
  Settings::Set("app.version", "1.0");
  Open("MainMenu");
  FirebaseManager::Instance()->updateVersionINT = 3;
  Open("CategorySelection");
  Open("MainMenu");
  ASSERT_TRUE(Shown("UpdateCheck/updatePanel"));
  Run(0.3);
  Press("UpdateCheck/updatePanel/Card/UpdateClick");
  EXPECT_EQ(Device::OpenedUrls(), std::vector<std::string>{Settings::GetString("app.store_url")});
  Back();
  EXPECT_FALSE(Shown("UpdateCheck/updatePanel"));
}

// The shipped version against the shipped announcement: a fresh install is not told to update.
TEST_F(ShellTest, TheInstalledVersionAnnouncedAsAFloatAsksNoUpdate) {
  Open("MainMenu");
  for (float announced : {0.1f, 0.2f}) {
    FirebaseManager::Instance()->updateVersionINT = announced;
    Open("CategorySelection");
    Open("MainMenu");
    EXPECT_EQ(Shown("UpdateCheck/updatePanel"), announced > 0.15f) << Settings::GetString("app.version") << " vs "
                                                                  << announced;
  }
}

}  // namespace
}  // namespace shell_test
