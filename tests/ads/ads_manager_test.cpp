// The ad manager over the simulated ad network: loads, rewarded shows, app-open ads on return
// to the foreground, and the full-screen overlay driven through real input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/ads/simulated_ad_network.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/resources/resources.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace {

// Totals of the two ways a rewarded show can end. Tests check both fields, so an outcome reported
// twice, or a reward together with a refusal, shows up as a wrong number. Reused over several
// shows, the totals add up.
struct Counts {
  int reward = 0;
  int noReward = 0;
};

// Runs the manager in a real engine whose time moves only when a test runs frames, so a check
// placed straight after a call sees just what that call did at once. Settings, UI and the input
// queue are process-wide, which is why set-up and tear-down reset them around each test.
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    Settings::ResetToDefaults();
    // One frame of kDt, so loads finish quickly yet still leave a gap in which a test can see the
    // request pending.
    Settings::Set("ads.sim.load_delay_s", "0.05");
    Screen::SetSize(1080, 1920);
    engine_ = std::make_unique<Engine>();
    Ui::Install();
    Resources::SetRoot(TWINPIX_ASSET_DIR);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the UI goes while the engine still exists. Queued input and changed
    // settings are cleared last, so the next test does not inherit them.
    Ui::Uninstall();
    engine_.reset();
    InputQueue::Reset();
    Settings::ResetToDefaults();
  }

  AdsManager* MakeManager() { return GameObject::Create("AdsManager")->AddComponent<AdsManager>(); }
  // A manager whose start-up loads have both landed.
  AdsManager* ReadyManager() {
    AdsManager* m = MakeManager();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. On
    // a timeout the manager is still returned, possibly with null ads.
    EXPECT_TRUE(engine_->RunUntil([m] { return m->rewardedAd && m->appOpenAd; }, 2.0, kDt));
    return m;
  }
  // Turns seconds into whole frames. The added 0.5 rounds to the nearest count, since a quotient
  // such as 0.15 / 0.05 can come out just under 3 and would be cut to 2. Seconds(2.5) runs 50
  // frames.
  void Seconds(double s) { engine_->Run(static_cast<int>(s / kDt + 0.5), kDt); }

  // Finds the ad's overlay by the name of its root object; null means no ad is on screen.
  static GameObject* Overlay() {
    for (GameObject* root : LoadedRootObjects())
      if (root->name() == "SimulatedAd") return root;
    return nullptr;
  }
  static std::string Countdown() {
    GameObject* o = Overlay();
    Transform* t = o ? o->transform().Find("Countdown") : nullptr;
    Text* text = t ? t->gameObject()->GetComponent<Text>() : nullptr;
    // The placeholder lets a missing overlay or label fail as a readable text mismatch instead of
    // a null access.
    return text ? text->text : "<none>";
  }
  // Taps the overlay's Close button where it is on screen.
  void TapClose() {
    GameObject* o = Overlay();
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_NE(o, nullptr);
    Transform* close = o->transform().Find("Close");
    ASSERT_NE(close, nullptr);
    // Brings the layout up to date before the button's rectangle is read, so the tap point is
    // where the button really is.
    EventSystem::UpdateCanvases();
    Vector2 p = EventSystem::WorldToScreen(Vector3(close->WorldRect().center()));
    auto hits = EventSystem::RaycastAll(p);
    ASSERT_FALSE(hits.empty());
    // The topmost hit must be the button itself, so the test fails if anything covers it.
    EXPECT_EQ(hits.front().gameObject->name(), "Close");
    Tap(p);
  }
  // The log without the asset look-ups (the ad's picture may not be built).
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (auto& l : log_.Lines())
      if (l.text.rfind("Resource ", 0) != 0) out.push_back(l.text);
    return out;
  }
  void Tap(Vector2 p) {
    InputQueue::MouseDown(p);
    InputQueue::MouseUp(p);
    // Input is only queued above; these frames let the engine process the press and release.
    engine_->Run(3, kDt);
  }
  void ShowRewarded(AdsManager* m, Counts& c) {
    // Both callbacks hold a reference to the caller's Counts, which must outlive the show.
    m->ShowRewardedAd([&c] { ++c.reward; }, [&c] { ++c.noReward; });
  }
  void ToForeground() {
    // Going to the background first makes the return a real change of state. No frame runs in
    // between or afterwards, so what tests see next happened inside these calls.
    engine_->SetForeground(false);
    engine_->SetForeground(true);
  }

  static constexpr double kDt = 0.05;
  std::unique_ptr<Engine> engine_;
  // Captures from the fixture's construction on, so a test calls Clear() first when it wants only
  // the lines of its next step.
  LogCapture log_;
};

TEST_F(AdsTest, ShowBeforeAnyLoadStartsALoadAndReportsNoReward) {
  AdsManager* m = MakeManager();
  Counts c;
  ShowRewarded(m, c);  // before the start-up loads were even asked for
  EXPECT_EQ(SimulatedAdNetwork::PendingRequests(), 1);
  EXPECT_EQ(c.noReward, 1);
  Seconds(1);
  EXPECT_NE(m->rewardedAd, nullptr);
  // The ad that landed is kept for a later ask; the refused show is not resumed.
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(c.reward, 0);
  EXPECT_EQ(c.noReward, 1);
}

TEST_F(AdsTest, WatchedToTheEndRewardsOnceThenClosingLoadsTheNext) {
  AdsManager* m = ReadyManager();
  // A handle of its own, so the spent ad can still be checked after the manager has moved on to
  // the next one.
  auto first = m->rewardedAd;
  std::vector<std::string> events;
  first->OnAdFullScreenContentOpened.AddListener([&] { events.push_back("opened"); });
  first->OnAdImpressionRecorded.AddListener([&] { events.push_back("impression"); });
  first->OnAdPaid.AddListener([&](const AdValue& v) {
    events.push_back("paid " + v.currencyCode);
    EXPECT_GT(v.value, 0);
  });
  first->OnAdFullScreenContentClosed.AddListener([&] { events.push_back("closed"); });

  Counts c;
  m->ShowRewardedAd([&] { ++c.reward; events.push_back("reward"); }, [&] { ++c.noReward; });
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(Countdown(), "Reward in 5");
  EXPECT_FALSE(m->IsRewardReady());

  // A second request while this one plays fails on its own; the first is untouched.
  Counts second;
  ShowRewarded(m, second);
  EXPECT_EQ(second.noReward, 1);
  EXPECT_EQ(second.reward, 0);

  Seconds(2.5);
  // 2.5 of the 5 seconds are left, and the label rounds up to 3.
  EXPECT_EQ(Countdown(), "Reward in 3");
  EXPECT_EQ(c.reward, 0);
  // 5.5 seconds in all, past the ad's 5.
  Seconds(3);
  EXPECT_EQ(c.reward, 1);
  EXPECT_EQ(Countdown(), "Reward earned");
  ASSERT_NE(Overlay(), nullptr);  // stays until closed
  // Earning the reward starts no load; closing the ad does.
  EXPECT_EQ(SimulatedAdNetwork::PendingRequests(), 0);
  Seconds(1);
  EXPECT_EQ(c.reward, 1);

  TapClose();
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(c.reward, 1);
  EXPECT_EQ(c.noReward, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid USD", "reward", "closed"}));
  EXPECT_FALSE(first->CanShowAd());
  ASSERT_TRUE(engine_->RunUntil([&] { return m->rewardedAd != first; }, 1.0, kDt));
  EXPECT_TRUE(m->IsRewardReady());
  EXPECT_EQ(second.noReward, 1);
}

TEST_F(AdsTest, ClosedEarlyGivesNoReward) {
  AdsManager* m = ReadyManager();
  Counts c;
  ShowRewarded(m, c);
  Seconds(2);
  TapClose();
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(c.noReward, 1);
  // The wait also gives the load started by the close time to land, which the last check relies
  // on.
  Seconds(6);  // past the ad's length: nothing is paid late
  EXPECT_EQ(c.reward, 0);
  EXPECT_EQ(c.noReward, 1);
  EXPECT_TRUE(m->IsRewardReady());
}

TEST_F(AdsTest, GameTimeStandsStillWhileAnAdShows) {
  AdsManager* m = ReadyManager();
  Counts c;
  float before = Time::time();
  ShowRewarded(m, c);
  Seconds(6);
  EXPECT_TRUE(engine_->gamePaused());
  EXPECT_FLOAT_EQ(Time::time(), before);
  // The reward arrived although game time did not move, so the ad's countdown does not depend on
  // game time.
  EXPECT_EQ(c.reward, 1);
  TapClose();
  EXPECT_FALSE(engine_->gamePaused());
  // Read after TapClose, whose own frames would otherwise blur the one second measured.
  float closedAt = Time::time();
  Seconds(1);
  EXPECT_NEAR(Time::time() - closedAt, 1.0, 1e-3);
}

TEST_F(AdsTest, FailureToShowReportsNoRewardAndReloadsTheAppOpenAd) {
  Settings::Set("ads.sim.fail_show", "true");
  AdsManager* m = ReadyManager();
  Counts c;
  ShowRewarded(m, c);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(c.noReward, 1);
  EXPECT_EQ(c.reward, 0);
  EXPECT_FALSE(engine_->gamePaused());

  log_.Clear();
  ToForeground();
  EXPECT_TRUE(log_.Has(LogLevel::Info, "Showing app open ad."));
  // A single failure is expected to log this message twice.
  EXPECT_EQ(log_.Count("App open ad failed to open full screen content with error : The ad could not be shown."), 2);
  EXPECT_TRUE(log_.Has(LogLevel::Info, "Loading the app open ad."));
  EXPECT_EQ(m->appOpenAd, nullptr);  // destroyed before the new load
  EXPECT_TRUE(engine_->RunUntil([m] { return m->appOpenAd != nullptr; }, 1.0, kDt));
}

TEST_F(AdsTest, NoFillLoadsNothingAndTheRewardedSideStaysSilent) {
  Settings::Set("ads.sim.fill_rate", "0");
  AdsManager* m = MakeManager();
  Seconds(1);
  EXPECT_EQ(m->rewardedAd, nullptr);
  EXPECT_EQ(m->appOpenAd, nullptr);
  // The whole list is compared, so any line logged by the rewarded side would fail the test.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Loading the app open ad.",
                                             "app open ad failed to load an ad with error : No fill"}));
  EXPECT_EQ(SimulatedAdNetwork::PendingRequests(), 0);

  Counts c;
  ShowRewarded(m, c);
  EXPECT_EQ(c.noReward, 1);
  EXPECT_EQ(SimulatedAdNetwork::PendingRequests(), 1);
}

TEST_F(AdsTest, TestAdsSettingPicksTheUnitsOfBothLoads) {
  struct Case {
    const char* isTest;
    const char* rewardedKey;
    const char* appOpenKey;
  };
  for (const Case& k : {Case{"true", "ads.rewarded_test_unit", "ads.app_open_test_unit"},
                        Case{"false", "ads.rewarded_unit", "ads.app_open_unit"}}) {
    SCOPED_TRACE(k.isTest);
    Settings::Set("ads.is_test_ads", k.isTest);
    AdsManager* m = ReadyManager();
    // ReadyManager does not stop the test on a timeout, so the pointers are checked before use.
    ASSERT_NE(m->rewardedAd, nullptr);
    ASSERT_NE(m->appOpenAd, nullptr);
    EXPECT_EQ(m->rewardedAd->adUnitId(), Settings::GetString(k.rewardedKey));
    EXPECT_EQ(m->appOpenAd->adUnitId(), Settings::GetString(k.appOpenKey));
    // Rules out a match between two empty strings in the comparisons above.
    EXPECT_EQ(m->rewardedAd->adUnitId().size(), 38u);
    // The old manager must be gone before the next pass, because a second one beside it removes
    // itself.
    Destroy(m->gameObject());
    engine_->Run(1, kDt);
  }
}

TEST_F(AdsTest, ForegroundShowsTheLoadedAppOpenAdWithoutReward) {
  AdsManager* m = ReadyManager();
  auto shown = m->appOpenAd;
  log_.Clear();
  ToForeground();
  std::vector<std::string> lines = Lines();
  // Must stop the test on a mismatch, as the lines below index up to lines[6].
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"App State changed to : Background", "App State changed to : Foreground",
                                      "Trying to show app open ad True", "Showing app open ad.",
                                      "App open ad full screen content opened.",
                                      "App open ad recorded an impression."}));
  // The amount is left open: only the start of the line and its currency are checked.
  EXPECT_EQ(lines[6].rfind("App open ad paid ", 0), 0u) << lines[6];
  EXPECT_EQ(lines[6].substr(lines[6].size() - 5), " USD.");
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(Countdown(), "Ad ends in 5");
  EXPECT_TRUE(engine_->gamePaused());
  EXPECT_FALSE(m->IsRewardReady());  // one full-screen ad at a time
  Counts rewarded;
  ShowRewarded(m, rewarded);
  EXPECT_EQ(rewarded.noReward, 1);

  // The overlay takes every tap: the game's own full-screen button below gets none.
  int gameTaps = 0;
  GameObject* game = Ui::CreateCanvas("Game", 0.5f, 100);
  GameObject* cover = GameObject::Create("Cover", game);
  cover->transform().Stretch();
  cover->AddComponent<Image>();
  cover->AddComponent<Button>()->onClick.AddListener([&] { ++gameTaps; });
  log_.Clear();
  // The centre of the 1080 by 1920 screen. The same tap is repeated after the close and does reach
  // the button, which shows that it was the overlay that kept this one away.
  Tap({540, 960});
  EXPECT_EQ(gameTaps, 0);
  EXPECT_TRUE(log_.Has(LogLevel::Info, "App open ad was clicked."));
  Seconds(6);  // an app-open ad has no reward to wait for
  EXPECT_EQ(Countdown(), "Ad over");

  log_.Clear();
  TapClose();
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_FALSE(engine_->gamePaused());
  EXPECT_EQ(log_.Count("App open ad full screen content closed."), 2);
  EXPECT_TRUE(log_.Has(LogLevel::Info, "Loading the app open ad."));
  EXPECT_FALSE(shown->CanShowAd());
  // The manager's ad is null while the new one loads, hence the null check as well as the
  // comparison.
  ASSERT_TRUE(engine_->RunUntil([&] { return m->appOpenAd && m->appOpenAd != shown; }, 1.0, kDt));
  EXPECT_TRUE(log_.Contains("App open ad loaded with response : "));
  Tap({540, 960});
  EXPECT_EQ(gameTaps, 1);
}

TEST_F(AdsTest, ForegroundWithoutAnAppOpenAdOnlyLogs) {
  Settings::Set("ads.sim.fill_rate", "0");
  AdsManager* m = MakeManager();
  Seconds(1);
  log_.Clear();
  ToForeground();
  EXPECT_TRUE(log_.Has(LogLevel::Info, "App State changed to : Foreground"));
  EXPECT_TRUE(log_.Has(LogLevel::Info, "Trying to show app open ad False"));
  EXPECT_FALSE(log_.Contains("Showing app open ad."));
  EXPECT_EQ(Overlay(), nullptr);
  // Asked for directly, a missing ad is logged as an error, while the return to the foreground
  // only notes it.
  m->ShowAppOpenAd();
  EXPECT_TRUE(log_.Has(LogLevel::Error, "App open ad is not ready yet."));
}

TEST_F(AdsTest, OneManagerSurvivesScreensAndAScreenChangeClosesTheAdCleanly) {
  SceneManager::Register("A", 0, [](Scene&) { GameObject::Create("AdsManager")->AddComponent<AdsManager>(); });
  SceneManager::Register("B", 1, [](Scene&) { GameObject::Create("AdsManager")->AddComponent<AdsManager>(); });
  SceneManager::LoadScene("A");
  engine_->Run(1, kDt);
  AdsManager* m = AdsManager::Instance.get();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(engine_->RunUntil([m] { return m->rewardedAd && m->appOpenAd; }, 2.0, kDt));

  Counts c;
  ShowRewarded(m, c);
  ASSERT_NE(Overlay(), nullptr);
  Seconds(1);
  // The screen changes one second into the ad, before any reward is due.
  SceneManager::LoadScene("B");
  engine_->Run(2, kDt);
  EXPECT_EQ(AdsManager::Instance.get(), m);  // the copy in "B" removed itself
  int managers = 0;
  for (GameObject* root : LoadedRootObjects()) managers += root->name() == "AdsManager";
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_FALSE(engine_->gamePaused());
  // An ad closed by the screen change counts as closed early.
  EXPECT_EQ(c.noReward, 1);
  Seconds(6);
  EXPECT_EQ(c.reward, 0);
  EXPECT_TRUE(m->IsRewardReady());  // the close started the next load
}

}  // namespace

namespace {

// After a watched ad, a reload that gets no fill leaves the spent ad held; asking again must load
// a fresh one instead of failing on the spent ad for the rest of the run.
TEST_F(AdsTest, SpentAdWithFailedReloadIsReplacedOnTheNextAsk) {
  Settings::Set("ads.sim.ad_length_s", "0.2");
  AdsManager* m = ReadyManager();
  Counts c;
  ShowRewarded(m, c);
  Seconds(0.5);
  EXPECT_EQ(c.reward, 1);
  // Set before the close, because the close itself starts the reload that has to fail.
  Settings::Set("ads.sim.fill_rate", "0");
  TapClose();
  Seconds(0.5);  // the reload answers "No fill"
  ASSERT_TRUE(m->rewardedAd && m->rewardedAd->IsSpent());
  Settings::Set("ads.sim.fill_rate", "1");
  ShowRewarded(m, c);
  // The total covers both asks: the watched ad added nothing, and this refused ask added the one.
  EXPECT_EQ(c.noReward, 1);
  EXPECT_EQ(SimulatedAdNetwork::PendingRequests(), 1);
  Seconds(0.5);
  ASSERT_TRUE(m->rewardedAd && !m->rewardedAd->IsSpent());
  ShowRewarded(m, c);
  Seconds(0.5);
  EXPECT_EQ(c.reward, 2);
}

}  // namespace
