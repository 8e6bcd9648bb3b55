// Hints, rewarded second chances, pauses, the clock and the notices of the level screen.
#include "level_fixture.h"

#include "state/color_setup.h"

namespace gameplay_test {
namespace {

float Dist(GameObject* a, GameObject* b) {
  return Vector2::Distance(a->transform().position().xy(), b->transform().position().xy());
}

int HintedIndex(const LogCapture& log) {
  int last = -1;
  for (const LogLine& l : log.Lines())
    if (l.text.rfind("indexnum ", 0) == 0) last = std::stoi(l.text.substr(9));
  return last;
}

TEST_F(LevelTest, HintPointsAtAnUnfoundSpotAndASecondHintMovesIt) {
  PlayerPrefs::SetInt(PrefKeys::HintsCount, 3);
  LogCapture log;
  Open("Anime", 0);
  const int n = G()->TotalSpots;
  for (int i = 0; i < n - 2; ++i) FindSpot(i);
  Press("allCanvas/BottomBar/HintButton");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::HintsCount), 2);
  EXPECT_EQ(G()->PlayerHintsCounter->text, "2");
  Run(0.3);
  int first = HintedIndex(log);
  ASSERT_TRUE(first == n - 2 || first == n - 1) << first;
  GameObject* ring = G()->WhiteHint;
  GameObject* ring2 = G()->WhiteHint_2;
  EXPECT_TRUE(ring->activeInHierarchy());
  EXPECT_EQ(ring->parentObject()->name(), "OriginalFrame");
  EXPECT_EQ(ring2->parentObject()->name(), "CopyFrame");
  EXPECT_LT(Dist(ring, Spot(true, first)), 1e-3f);
  EXPECT_LT(Dist(ring2, Spot(false, first)), 1e-3f);

  // Found, then a second hint within 3 s: both highlights move to the last one.
  FindSpot(first);
  Press("allCanvas/BottomBar/HintButton");
  Run(0.3);
  int second = HintedIndex(log);
  EXPECT_EQ(second, first == n - 1 ? n - 2 : n - 1);
  EXPECT_LT(Dist(ring, Spot(true, second)), 1e-3f);
  EXPECT_LT(Dist(ring2, Spot(false, second)), 1e-3f);
  Run(2.6);
  EXPECT_TRUE(ring->activeInHierarchy());  // kept for 3 s from the second hint
  Run(0.5);
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_FALSE(ring2->activeSelf());
}

TEST_F(LevelTest, AHintWithNothingLeftOnlyUndoesTheZoom) {
  LogCapture log;
  Open("Anime", 0);
  View()->zoom(0.5f);
  View()->TotalHints.clear();
  View()->ShowHint();
  EXPECT_EQ(View()->original->transform().localScale().x, 1.f);
  EXPECT_EQ(View()->copy->transform().localScale().x, 1.f);
  EXPECT_TRUE(log.Has(LogLevel::Info, "here"));
  EXPECT_EQ(Played("hint"), 1);
  Run(0.3);
  EXPECT_TRUE(log.Has(LogLevel::Info, "returning"));
  EXPECT_FALSE(log.Contains("indexnum"));
  EXPECT_FALSE(G()->WhiteHint->activeSelf());
}

TEST_F(LevelTest, HintButtonFacesAndTheUnlimitedBadge) {
  struct Row { int stock; bool withFace; bool badge; };
  for (Row r : {Row{0, false, false}, Row{4, true, false}, Row{2001, true, true}}) {
    PlayerPrefs::SetInt(PrefKeys::HintsCount, r.stock);
    Open("Anime", 0, 0.1);
    EXPECT_EQ(Shown("allCanvas/BottomBar/HintButton/HintFace"), r.withFace) << r.stock;
    EXPECT_EQ(Shown("allCanvas/BottomBar/HintButton/NoHintFace"), !r.withFace) << r.stock;
    EXPECT_EQ(Shown("allCanvas/BottomBar/HintButton/Counter/Unlimited"), r.badge) << r.stock;
    EXPECT_EQ(Shown("allCanvas/BottomBar/HintButton/Counter/PlayerHintsCounter"), !r.badge) << r.stock;
  }
}

TEST_F(LevelTest, LastHintInStockSwitchesToTheAdFaceAndAnAdEarnsOne) {
  CreateAds();
  PlayerPrefs::SetInt(PrefKeys::HintsCount, 1);
  Open("Anime", 0);
  Press("allCanvas/BottomBar/HintButton");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::HintsCount), 0);
  EXPECT_TRUE(Shown("allCanvas/BottomBar/HintButton/NoHintFace"));
  Run(0.5);
  Press("allCanvas/BottomBar/HintButton");  // none left: a rewarded ad
  ASSERT_NE(FindNamed("SimulatedAd"), nullptr);
  Run(1.3);
  Tap(FindNamed("Close"));
  Run(0.1);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::HintsCount), 1);  // in stock, not shown
  EXPECT_TRUE(Shown("allCanvas/BottomBar/HintButton/HintFace"));
  EXPECT_EQ(G()->PlayerHintsCounter->text, "1");
}

class SecondChance : public LevelTest {
 protected:
  void LoseByTaps() {
    const Vector2 empty = EmptyPointOnPicture();
    for (int i = 0; i < 3; ++i) {
      TapAt(empty);
      Run(0.1);
    }
    Run(0.4);
    ASSERT_TRUE(Shown("allCanvas/GameOVerText"));
    Press("allCanvas/HelpPopup/Card/OnClickCloseHelp");
    Run(0.6);
  }
  void WatchAd(bool toTheEnd) {
    ASSERT_NE(FindNamed("SimulatedAd"), nullptr);
    Run(toTheEnd ? 1.3 : 0.2);
    Tap(FindNamed("Close"));
    Run(0.1);
  }
};

TEST_F(SecondChance, OneMoreLifeForAnAdWatchedToTheEnd) {
  CreateAds();
  LogCapture log;
  Open("Anime", 0);
  LoseByTaps();
  Press("allCanvas/GameOVerText/Card/gameOverLives/ShowVideoAd_forOneMorechance");
  EXPECT_FALSE(G()->allCanvas->activeSelf());  // hidden while the ad plays
  WatchAd(true);
  EXPECT_TRUE(G()->allCanvas->activeSelf());
  EXPECT_FALSE(Shown("allCanvas/GameOVerText"));
  EXPECT_EQ(View()->wrongClicks, 2);
  EXPECT_EQ(LivesShown(), 1);
  Run(1.1);
  EXPECT_FALSE(G()->IsGameOVer);
  // The next wrong tap ends the level again; help is not offered twice.
  TapAt(EmptyPointOnPicture());
  Run(0.5);
  EXPECT_TRUE(Shown("allCanvas/GameOVerText"));
  EXPECT_FALSE(Shown("allCanvas/HelpPopup"));
  EXPECT_EQ(log.Count("level_lost 0"), 2);
}

TEST_F(SecondChance, AnAdClosedEarlyOrMissingGivesNothingAndKeepsTheInterface) {
  for (bool filled : {true, false}) {
    CreateAds(filled);
    Open("Anime", 0);
    LoseByTaps();
    Press("allCanvas/GameOVerText/Card/gameOverLives/ShowVideoAd_forOneMorechance");
    if (filled) WatchAd(false);
    Run(0.2);
    EXPECT_TRUE(G()->allCanvas->activeSelf()) << filled;
    EXPECT_TRUE(Shown("allCanvas/GameOVerText")) << filled;
    EXPECT_EQ(LivesShown(), 0) << filled;
    EXPECT_EQ(View()->wrongClicks, 3) << filled;
    // Start the next round with a fresh engine.
    TearDown();
    SetUp();
  }
}

TEST_F(SecondChance, TimeRunningOutAndMoreTimeForAnAd) {
  CreateAds();
  LogCapture log;
  Open("Lifestyle", 1);
  G()->TimeInSeconds = 2;
  Run(3.2);
  EXPECT_TRUE(Shown("allCanvas/GameOVerText/Card/gameOverTime"));
  EXPECT_FALSE(Shown("allCanvas/GameOVerText/Card/gameOverLives"));
  EXPECT_EQ(G()->TimeText->text, "00 : 00");
  EXPECT_TRUE(log.Has(LogLevel::Info, "level_lost 1"));
  Press("allCanvas/HelpPopup/Card/OnClickCloseHelp");
  Press("allCanvas/GameOVerText/Card/gameOverTime/ShowVideoAd_forOneMoreTime");
  WatchAd(true);
  EXPECT_EQ(G()->TimeInSeconds, 30);
  EXPECT_FALSE(Shown("allCanvas/GameOVerText"));
  Run(2.05);
  EXPECT_EQ(G()->TimeInSeconds, 28);  // the clock runs again, once
}

// Both offers of the help popup give a life and at least 30 s, never less than was left, and
// leave the level playable: it can be won, and the loss stays the only one reported.
TEST_F(SecondChance, HelpForAnAdLeavesTheLevelPlayable) {
  // A loss by time leaves every life: the extra one has no icon of its own.
  struct Row { const char* offer; int timeAtLoss; bool byTime; bool keepsTimeLeft; int livesShown; };
  const Row rows[] = {{"OnClick_TimeHelp", 2, true, false, 3},
                      {"OnClick_LifeHelp", 12, false, false, 1},
                      {"OnClick_TimeHelp", 100, false, true, 1}};
  for (const Row& r : rows) {
    {
      CreateAds();
      LogCapture log;
      Open("Anime", 0);
      G()->TimeInSeconds = r.timeAtLoss;
      if (r.byTime) {
        Run(3.2);
      } else {
        for (int i = 0; i < 3; ++i) {
          TapAt(EmptyPointOnPicture());
          Run(0.1);
        }
        Run(0.4);
      }
      ASSERT_TRUE(Shown("allCanvas/HelpPopup")) << r.offer;
      const int left = G()->TimeInSeconds;
      Press(std::string("allCanvas/HelpPopup/Card/") + r.offer);
      EXPECT_TRUE(G()->allCanvas->activeSelf());  // this offer keeps the interface
      WatchAd(true);
      EXPECT_FALSE(Shown("allCanvas/HelpPopup")) << r.offer;
      EXPECT_FALSE(Shown("allCanvas/GameOVerText")) << r.offer;
      EXPECT_EQ(G()->TimeInSeconds, r.keepsTimeLeft ? left : 30) << r.timeAtLoss;
      if (r.keepsTimeLeft) {
        EXPECT_GT(left, 30);
      }
      EXPECT_EQ(LivesShown(), r.livesShown) << r.offer;
      EXPECT_EQ(View()->wrongClicks, 2) << r.offer;
      Run(1.1);
      for (int i = 0; i < G()->TotalSpots; ++i) FindSpot(i);
      EXPECT_TRUE(Shown("allCanvas/GameWinText")) << r.timeAtLoss;
      EXPECT_EQ(log.Count("level_lost 0"), 1) << r.timeAtLoss;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(LevelTest, APauseKeepsTheTime) {
  LogCapture log;
  Open("Anime", 0, 2.5);
  Press("allCanvas/TopBar/OnClickSettingScreen");
  EXPECT_TRUE(G()->IsSetting);
  Run(1.0);
  const int paused = G()->TimeInSeconds;
  Run(10);
  EXPECT_EQ(G()->TimeInSeconds, paused);
  // Taps while paused are ignored by the picture view.
  Press("allCanvas/SettingScreen/Card/OnClickSoundbtn");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "-------------------GAMEPLAY INACTVIE"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::Sound), 0);
  Press("allCanvas/SettingScreen/Card/OnClickClose");
  Run(0.2);
  EXPECT_TRUE(G()->IsSetting);  // closing keeps the level paused for 0.3 s
  Run(3);
  EXPECT_FALSE(G()->IsSetting);
  EXPECT_LT(G()->TimeInSeconds, paused);
  EXPECT_EQ(G()->TimeText->text, Gameplay::FormatTime(G()->TimeInSeconds + 1));
}

TEST_F(LevelTest, NoticesPauseUntilClosed) {
  // First run: the ads notice and the welcome banner.
  PlayerPrefs::SetInt(PrefKeys::ADS_DISCLAIMER, 0);
  PlayerPrefs::SetInt(PrefKeys::PreLevelShow, 0);
  Open("Anime", 0, 0.5);
  EXPECT_TRUE(Shown("allCanvas/adsDisclaimer"));
  EXPECT_TRUE(G()->IsSetting);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::ADS_DISCLAIMER), 1);
  EXPECT_TRUE(Shown("allCanvas/Prelevel"));
  EXPECT_TRUE(Shown("allCanvas/PrelevelCard")) << "the banner's card comes and goes with its text";
  EXPECT_EQ(Find("allCanvas/Prelevel")->GetComponent<Text>()->text, Text_Witer::kWelcome);
  Press("allCanvas/adsDisclaimer/Card/CloseAdDisclaimer");
  Run(0.3);
  EXPECT_FALSE(Shown("allCanvas/adsDisclaimer"));
  EXPECT_FALSE(G()->IsSetting);
  Run(3.0);
  EXPECT_FALSE(Shown("allCanvas/Prelevel"));
  EXPECT_FALSE(Shown("allCanvas/PrelevelCard"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::PreLevelShow), 1);

  // Every fifth level as shown (LEVEL 5, index 4) shows its notice, unless it was unlocked with an
  // ad; LEVEL 1 and LEVEL 6 never.
  struct Row { int level; int unlockedWithAd; bool notice; };
  for (Row r : {Row{4, 0, true}, Row{9, 1, false}, Row{0, 0, false}, Row{5, 0, false}}) {
    PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, r.unlockedWithAd);
    Open("Anime", r.level, 0.1);
    EXPECT_EQ(Shown("allCanvas/extraLevelPopup"), r.notice) << r.level;
    EXPECT_EQ(G()->IsSetting, r.notice) << r.level;
  }
}

TEST_F(LevelTest, TheWelcomeTextFollowsTheLanguage) {
  PlayerPrefs::SetInt(PrefKeys::PreLevelShow, 0);
  PlayerPrefs::SetInt(PrefKeys::IsChinese, 1);
  Open("Anime", 0, 0.1);
  EXPECT_EQ(Find("allCanvas/Prelevel")->GetComponent<Text>()->text, Text_Witer::kWelcomeChinese);
}

TEST_F(LevelTest, FifthLevelWinPaysTwoHundredAndASolvedLevelPaysNothing) {
  Open("Anime", 4);
  // The notice opens on the level shown as the fifth.
  ASSERT_TRUE(Shown("allCanvas/extraLevelPopup"));
  EXPECT_EQ(FindNamed("LevelLabel")->GetComponent<Text>()->text, "LEVEL 5");
  Press("allCanvas/extraLevelPopup/Card/CloseExtraLevel");
  Run(0.3);
  for (int i = 0; i < G()->TotalSpots; ++i) FindSpot(i);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), 200);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT), 1);
  // Replay of the solved level: no coins, no point, the diamonds replaced.
  PlayerPrefs::SetString(PrefKeys::LvlProgress("Anime", 4), "");
  Open("Anime", 4);
  Press("allCanvas/extraLevelPopup/Card/CloseExtraLevel");
  Run(0.3);
  G()->TimeInSeconds = 60;  // two stars this time
  for (int i = 0; i < G()->TotalSpots; ++i) FindSpot(i);
  EXPECT_EQ(G()->coinsText->text, "0");
  EXPECT_EQ(G()->levelText->text, "5");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), 200);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 20);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LastDiamondsEarned("Anime", 4)), 20);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::TOTAL_GAMES_WON), 2);
}

TEST_F(LevelTest, TheThirdWinEverOpensTheMainMenu) {
  SceneManager::Register("MainMenu", 1, [](Scene&) {});
  PlayerPrefs::SetInt(PrefKeys::TOTAL_GAMES_WON, 2);
  PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, 1);
  Open("Lifestyle", 0);
  const int spots = G()->TotalSpots;
  for (int i = 0; i < spots; ++i) Tap(Spot(true, i));
  EXPECT_EQ(SceneManager::lastRequested(), "MainMenu");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::TOTAL_GAMES_WON), 3);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved("Lifestyle", 0)), 2);
  // The ad-unlock bonus is paid, then cleared on the way out as the buttons clear it.
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), 300);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD), 0);
}

TEST_F(LevelTest, NextReplayAndHomeButtons) {
  struct Row { int level; const char* next; int selected; };
  for (Row r : {Row{0, "Gameplay", 1}, Row{2, "Gameplay", 3}, Row{3, "LevelSelection", 3}}) {
    PlayerPrefs::SetInt(PrefKeys::UNLOCKED_WITH_AD, 1);
    Open("Anime", r.level, 0.1);
    G()->OnClickNextButton();
    EXPECT_EQ(SceneManager::lastRequested(), r.next) << r.level;
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel), r.selected) << r.level;
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD), 0) << r.level;
  }
  Open("Anime", 2, 0.1);
  G()->OnClickReplayButton();
  EXPECT_EQ(SceneManager::lastRequested(), "Gameplay");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel), 2);
}

// A preview shows the stored finds and nothing to play with: no timer, no hint button, whatever
// the record holds, and its hidden clock never ends it in a loss.
TEST_F(LevelTest, APreviewHidesTheTimerAndHintsAndNeverEndsInALoss) {
  const int spots = static_cast<int>(LevelTemplates::Find("Anime", 1)->differences.size());
  std::string full = "1^" + std::to_string(spots);
  for (int i = 0; i < spots; ++i) full += "^" + std::to_string(i);
  const std::string cutShort[] = {"1", "", "1^" + std::to_string(spots), "1^" + std::to_string(spots) + "^2"};
  PlayerPrefs::SetInt(PrefKeys::LvlSolved("Anime", 1), 2);
  PlayerPrefs::SetInt(PrefKeys::PreviewOnly, 1);
  PlayerPrefs::SetInt(PrefKeys::HintsCount, 3);
  for (const std::string& record : {full, cutShort[0], cutShort[1], cutShort[2], cutShort[3]}) {
    PlayerPrefs::SetString(PrefKeys::LvlProgress("Anime", 1), record);
    LogCapture log;
    Open("Anime", 1);
    EXPECT_FALSE(Shown("allCanvas/TopBar/TimerBox")) << record;
    EXPECT_FALSE(Shown("allCanvas/BottomBar/HintButton")) << record;
    G()->TimeInSeconds = 1;
    Run(3);
    EXPECT_FALSE(Shown("allCanvas/GameOVerText")) << record;
    EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 1)), record);
    TapAt(EmptyPointOnPicture());
    EXPECT_TRUE(log.Has(LogLevel::Warning, "-------------------GAMEPLAY INACTVIE")) << record;
    EXPECT_EQ(LivesShown(), 3) << record;
    if (record == full) {
      EXPECT_TRUE(View()->TotalHints.empty());
    }
  }
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::HintsCount), 3);
}

// Replay from the win panel: the stored record lists every spot, yet the level plays fresh, can
// be won again for no coins, and stays solved.
TEST_F(LevelTest, AReplayOfASolvedLevelPlaysFresh) {
  Open("Anime", 1);
  const int spots = G()->TotalSpots;
  for (int i = 0; i < spots; ++i) FindSpot(i);
  ASSERT_TRUE(Shown("allCanvas/GameWinText"));
  const int coins = PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT);
  Press("allCanvas/GameWinText/Card/OnClickReplayButton");
  Tick();
  Run(1.1);
  EXPECT_EQ(G()->PointsFound, 0);
  EXPECT_TRUE(G()->HintsFoundSoFar.empty());
  EXPECT_EQ(View()->TotalHints.size(), static_cast<size_t>(spots));
  EXPECT_NE(G()->points_to_solve[0]->GetComponent<Image>()->sprite.get(), G()->FoundHint_sp.get());
  EXPECT_TRUE(Spot(true, 0)->GetComponent<Button>()->enabled());
  EXPECT_TRUE(Shown("allCanvas/TopBar/TimerBox"));
  const int before = G()->TimeInSeconds;
  Run(2.05);
  EXPECT_EQ(G()->TimeInSeconds, before - 2);  // the clock runs
  for (int i = spots - 1; i >= 0; --i) FindSpot(i);
  EXPECT_TRUE(Shown("allCanvas/GameWinText"));
  EXPECT_EQ(G()->coinsText->text, "0");
  EXPECT_EQ(G()->levelText->text, "2");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), coins);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved("Anime", 1)), 2);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::TOTAL_GAMES_WON), 2);
  std::string reversed = "1^" + std::to_string(spots);
  for (int i = spots - 1; i >= 0; --i) reversed += "^" + std::to_string(i);
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 1)), reversed);
}

TEST_F(LevelTest, ASelectionWithoutTemplateIsNotStarted) {
  for (auto [category, level] : {std::pair<const char*, int>{"Anime", 250}, {"Lifestyle", -1}, {"../x", 0}}) {
    LogCapture log;
    Open(category, level, 0.1);
    EXPECT_TRUE(log.Has(LogLevel::Error, "No puzzle template for " + std::string(category) + " level " +
                                             std::to_string(level)));
    EXPECT_EQ(SceneManager::lastRequested(), "LevelSelection");
    EXPECT_TRUE(Shown("allCanvas/MissingLevel"));
    EXPECT_EQ(G(), nullptr);
    EXPECT_FALSE(log.Contains("level_started"));
  }
}

TEST_F(LevelTest, AThemeRecoloursTheScreen) {
  PlayerPrefs::SetInt(PrefKeys::Theme, 1);
  Open("Anime", 0, 0.1);
  Color_Setup* theme = Color_Setup::instance.get();
  ASSERT_NE(theme, nullptr);
  ASSERT_GE(theme->Themes_colors.size(), 2u);
  EXPECT_EQ(Find("Background")->GetComponent<Image>()->sprite, theme->bg_sps[1]);
  EXPECT_EQ(Find("allCanvas/BottomBar/HintButton")->GetComponent<Image>()->color, theme->Themes_colors[1]);
}

TEST_F(LevelTest, ATabletFollowsTheScreenHeight) {
  Settings::Set("device.model", "SM-F916B");
  LogCapture log;
  Open("Anime", 0, 0.1);
  EXPECT_TRUE(log.Has(LogLevel::Info, "id SM-F916B"));
  EXPECT_EQ(G()->GetComponent<CanvasScaler>()->matchWidthOrHeight, 1.f);
}

}  // namespace
}  // namespace gameplay_test
