// Playing a level through real taps: wins, losses, progress records, drags and pinches.
#include "fixtures/param_names.h"
#include "gameplay/found_mark.h"
#include "level_fixture.h"

namespace gameplay_test {
namespace {

class CategoryWin : public LevelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CategoryWin, TappingEverySpotOfLevelZeroWins) {
  const std::string category = GetParam();
  LogCapture log;
  Open(category, 0);
  ASSERT_NE(G(), nullptr);
  const int spots = G()->TotalSpots;
  ASSERT_EQ(spots, static_cast<int>(LevelTemplates::Find(category, 0)->differences.size()));
  EXPECT_EQ(G()->TimeInSeconds + 1, LevelTemplates::Find(category, 0)->time_limit);

  std::string expected = "0^" + std::to_string(spots);
  for (int i = 0; i < spots; ++i) {
    // Alternate pictures: a find on either side counts once.
    Tap(Spot(i % 2 == 0, i));
    expected += "^" + std::to_string(i);
    if (i + 1 < spots) Run(0.3);
  }
  Tick();
  const int timeLeft = G()->TimeInSeconds;
  const int stars = Gameplay::StarsFor(timeLeft);
  EXPECT_TRUE(G()->IsGameOVer);
  EXPECT_TRUE(Shown("allCanvas/GameWinText"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), 50);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved(category, 0)), 2);
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress(category, 0)), expected);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), stars * 10);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LastDiamondsEarned(category, 0)), stars * 10);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::TOTAL_GAMES_WON), 1);
  EXPECT_EQ(G()->coinsText->text, "+50");
  EXPECT_EQ(G()->levelText->text, "1");
  EXPECT_EQ(G()->DiamondsGainText->text, std::to_string(stars * 10));
  // The top bar follows the diamonds just paid.
  EXPECT_EQ(G()->CurrencyTxt->text, std::to_string(stars * 10));
  // The last markers were still flying at the win: every slot is filled all the same.
  for (int i = 0; i < spots; ++i)
    EXPECT_EQ(G()->points_to_solve[i]->GetComponent<Image>()->sprite.get(), G()->FoundHint_sp.get()) << i;
  EXPECT_EQ(stars, 3);  // a quick win
  for (int i = 0; i < 3; ++i) EXPECT_EQ(G()->GameWinstars[i]->color.a == 1.f, i < stars) << i;
  // The spots are put away with the win.
  EXPECT_FALSE(ZoomFunctionality::SpotLayer(Spot(true, 0))->enabled());
  EXPECT_TRUE(log.Has(LogLevel::Info, "level_started 0"));
  EXPECT_TRUE(log.Has(LogLevel::Info, "level_finished 0"));
  EXPECT_TRUE(log.Has(LogLevel::Error, " Unable to send score Firebase not login"));
  EXPECT_EQ(log.Count("wrong clicks"), 0);
  EXPECT_EQ(Played("found"), spots);
  EXPECT_EQ(Played("win"), 1);
}

INSTANTIATE_TEST_SUITE_P(Categories, CategoryWin, ::testing::Values("Anime", "Lifestyle"), param_names::ByValue());

TEST_F(LevelTest, ThreeWrongTapsLoseWithTheBareIndexStored) {
  LogCapture log;
  Open("Anime", 0);
  FindSpot(0);
  const Vector2 empty = EmptyPointOnPicture();
  for (int i = 1; i <= 3; ++i) {
    TapAt(empty);
    EXPECT_TRUE(log.Has(LogLevel::Info, "wrong clicks" + std::to_string(i)));
    EXPECT_EQ(LivesShown(), 3 - i);
    if (i < 3) Run(0.1);
  }
  EXPECT_EQ(Device::VibrationCount(), 3);
  EXPECT_EQ(Played("lifelost"), 3);
  EXPECT_EQ(FindNamed("Cross") != nullptr, true);
  // Input stops at once; the loss panel follows 0.35 s after the third tap.
  EXPECT_TRUE(G()->IsGameOVer);
  EXPECT_FALSE(Shown("allCanvas/GameOVerText"));
  Run(0.2);
  EXPECT_FALSE(Shown("allCanvas/GameOVerText"));
  Run(0.2);
  EXPECT_TRUE(Shown("allCanvas/GameOVerText"));
  EXPECT_TRUE(Shown("allCanvas/GameOVerText/Card/gameOverLives"));
  EXPECT_FALSE(Shown("allCanvas/GameOVerText/Card/gameOverTime"));
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 0)), "0");
  EXPECT_TRUE(log.Has(LogLevel::Info, "level_lost 0"));
  EXPECT_EQ(Played("lose"), 1);
  // The first loss offers help above the loss panel.
  EXPECT_TRUE(Shown("allCanvas/HelpPopup"));
  // The cross markers remove themselves.
  Run(1.2);
  EXPECT_EQ(FindNamed("Cross"), nullptr);
  // Home from the loss panel keeps the record reduced.
  Press("allCanvas/HelpPopup/Card/OnClickCloseHelp");
  Press("allCanvas/GameOVerText/Card/OnClickHomeButton");
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 0)), "0");
  EXPECT_EQ(SceneManager::lastRequested(), "LevelSelection");
}

TEST_F(LevelTest, StoredRecordRestoresFoundSpots) {
  const LevelTemplate* t = LevelTemplates::Find("Anime", 7);
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->differences.size(), 4u);
  PlayerPrefs::SetString(PrefKeys::LvlProgress("Anime", 7), "7^5^3^0");
  LogCapture log;
  Open("Anime", 7);
  EXPECT_EQ(G()->PointsFound, 2);
  EXPECT_EQ(G()->HintsFoundSoFar, (std::vector<std::string>{"3", "0"}));
  EXPECT_EQ(G()->Found_pointNumber, 2);
  ASSERT_NE(G()->FoundHint_sp, nullptr);
  EXPECT_EQ(G()->points_to_solve[0]->GetComponent<Image>()->sprite, G()->FoundHint_sp);
  EXPECT_EQ(G()->points_to_solve[1]->GetComponent<Image>()->sprite, G()->FoundHint_sp);
  EXPECT_NE(G()->points_to_solve[2]->GetComponent<Image>()->sprite, G()->FoundHint_sp);
  EXPECT_EQ(View()->TotalHints.size(), t->differences.size() - 2);
  for (int n : {3, 0})
    for (bool side : {true, false}) {
      EXPECT_FALSE(Spot(side, n)->GetComponent<Button>()->enabled());
      EXPECT_EQ(Spot(side, n)->GetComponent<Image>()->fillAmount, 1.f);
    }
  // Level 3 on asks the image source; without one the template's own picture stays.
  EXPECT_TRUE(log.Contains("Image can't be downloaded "));
  // A restored spot still catches taps: tapping it costs nothing.
  Tap(Spot(true, 3));
  Run(0.3);
  EXPECT_EQ(LivesShown(), 3);
  EXPECT_EQ(G()->PointsFound, 2);
}

// A find shows on both pictures as a ring around the spot, drawn at a fixed thickness, with a
// check badge; a spot not found shows nothing.
TEST_F(LevelTest, AFindShowsARingOfFixedThicknessAndACheckOnBothPictures) {
  Open("Anime", 0);
  auto mark = [](GameObject* spot) { return spot->transform().Find("Mark")->gameObject()->GetComponent<FoundMark>(); };
  for (bool side : {true, false}) {
    FoundMark* m = mark(Spot(side, 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ring->color.a, 0.f);
    EXPECT_EQ(m->badge->color.a, 0.f);
    EXPECT_GT(m->ring->borderScale, 0.f);  // its thickness does not follow the spot's size or the zoom
    Rect ring = m->ring->transform().WorldRect(), spot = Spot(side, 0)->transform().WorldRect();
    EXPECT_TRUE(ring.Contains(Vector2(spot.x, spot.y)) && ring.Contains(Vector2(spot.xMax(), spot.yMax())))
        << "the ring frames the difference instead of covering it";
  }
  FindSpot(0);
  Run(1.2);
  for (bool side : {true, false}) {
    EXPECT_EQ(mark(Spot(side, 0))->ring->color.a, 1.f);
    EXPECT_EQ(mark(Spot(side, 0))->badge->color.a, 1.f);
    EXPECT_EQ(mark(Spot(side, 1))->ring->color.a, 0.f);
  }
}

TEST_F(LevelTest, RecordsWithoutFindsStartClean) {
  for (const char* record : {"", "2", "3^4", "2^5^"}) {
    PlayerPrefs::SetString(PrefKeys::LvlProgress("Lifestyle", 2), record);
    Open("Lifestyle", 2);
    EXPECT_EQ(G()->PointsFound, 0) << record;
    EXPECT_EQ(View()->TotalHints.size(), View()->Original_Hints.size()) << record;
  }
}

TEST_F(LevelTest, HomeDuringPlaySavesEveryFind) {
  Open("Anime", 1);
  FindSpot(2);
  FindSpot(0, false);
  Press("allCanvas/TopBar/OnClickSettingScreen");
  EXPECT_TRUE(Shown("allCanvas/SettingScreen"));
  Press("allCanvas/SettingScreen/Card/OnClickHomeButton");
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 1)),
            "1^" + std::to_string(G()->TotalSpots) + "^2^0");
  EXPECT_EQ(SceneManager::lastRequested(), "LevelSelection");
}

TEST_F(LevelTest, DragsAndPinchesAreNeverWrongTaps) {
  LogCapture log;
  Open("Anime", 0);
  const Vector2 empty = EmptyPointOnPicture();
  // A press held past 0.25 s is a drag, moved or not.
  InputQueue::MouseDown(empty);
  Run(0.4);
  InputQueue::MouseUp(empty);
  Run(0.1);
  // A pinch, fingers lifted one after the other.
  InputQueue::TouchDown(0, empty);
  InputQueue::TouchDown(1, empty + Vector2{60, 0});
  Tick();
  InputQueue::TouchMove(1, empty + Vector2{160, 0});
  Tick();
  InputQueue::TouchUp(0, empty);
  Tick();
  InputQueue::TouchUp(1, empty + Vector2{160, 0});
  Run(0.1);
  EXPECT_EQ(log.Count("wrong clicks"), 0);
  EXPECT_EQ(LivesShown(), 3);
  // Spreading the fingers by 100 pixels zoomed both pictures in.
  EXPECT_GT(View()->original->transform().localScale().x, 1.5f);
  EXPECT_EQ(View()->copy->transform().localScale().x, View()->original->transform().localScale().x);
  // Zoomed in, a drag pans both pictures alike, within their limits.
  const Vector2 start = EventSystem::WorldToScreen(View()->original->transform().position());
  InputQueue::MouseDown(start);
  Run(0.3);
  InputQueue::MouseMove(start + Vector2{120, 40});
  Run(0.1);
  InputQueue::MouseUp(start + Vector2{120, 40});
  Run(0.1);
  Vector3 po = View()->original->transform().localPosition(), pc = View()->copy->transform().localPosition();
  EXPECT_GT(po.x, 10.f);
  EXPECT_EQ(po.x, pc.x);
  EXPECT_EQ(po.y, pc.y);
  EXPECT_LE(po.x, View()->deltaSize.x);
  EXPECT_EQ(log.Count("wrong clicks"), 0);
  // The wheel zooms within [1, 2].
  for (int i = 0; i < 30; ++i) {
    InputQueue::Wheel(-1);
    Tick();
  }
  EXPECT_EQ(View()->original->transform().localScale().x, 1.f);
  // Control: a quick tap is a wrong tap.
  TapAt(empty);
  EXPECT_TRUE(log.Has(LogLevel::Info, "wrong clicks1"));
}

TEST_F(LevelTest, AFoundSpotTappedAgainCostsNothingAndItsTwinNeverCountsTwice) {
  LogCapture log;
  Open("Lifestyle", 0);
  Tap(Spot(false, 1));
  EXPECT_EQ(log.Count("already found"), 0) << "the tap that finds it is a find";
  // The twin on the original is inert at once: no second find, and no wrong tap either.
  Tap(Spot(true, 1));
  EXPECT_EQ(G()->PointsFound, 1);
  EXPECT_EQ(G()->HintsFoundSoFar, std::vector<std::string>{"1"});
  EXPECT_EQ(LivesShown(), 3);
  Run(0.3);
  // After its switch-off the found spot still is a difference: tapped again and again, it pulses.
  for (int i = 0; i < 3; ++i) {
    Tap(Spot(false, 1));
    Run(0.4);
  }
  EXPECT_EQ(G()->PointsFound, 1);
  EXPECT_EQ(LivesShown(), 3);
  EXPECT_EQ(log.Count("wrong clicks"), 0);
  EXPECT_GE(log.Count("already found 1"), 3);
  EXPECT_FALSE(G()->IsGameOVer);
  // The pulse grows both marks for a moment and gives them back their size.
  Tap(Spot(true, 1));
  Run(0.1);
  EXPECT_GT(Spot(true, 1)->transform().localScale().x, 1.05f);
  EXPECT_GT(Spot(false, 1)->transform().localScale().x, 1.05f);
  Run(0.5);
  EXPECT_EQ(Spot(true, 1)->transform().localScale().x, 1.f);
  EXPECT_EQ(Spot(false, 1)->transform().localScale().x, 1.f);
  // The find filled both images over a second of real time.
  Run(1.0);
  EXPECT_EQ(Spot(true, 1)->GetComponent<Image>()->fillAmount, 1.f);
  EXPECT_EQ(Spot(false, 1)->GetComponent<Image>()->fillAmount, 1.f);
  EXPECT_EQ(Spot(true, 0)->GetComponent<Image>()->fillAmount, 0.f);
  // Control: a tap beside the spots is still a wrong tap.
  TapAt(EmptyPointOnPicture());
  EXPECT_TRUE(log.Has(LogLevel::Info, "wrong clicks1"));
}

TEST_F(LevelTest, ASpotRestoredFromTheRecordCostsNothingWhenTapped) {
  LogCapture log;
  PlayerPrefs::SetString(PrefKeys::LvlProgress("Anime", 0), "0^5^0");
  Open("Anime", 0);
  ASSERT_EQ(G()->PointsFound, 1);
  for (bool original : {true, false}) Tap(Spot(original, 0));
  EXPECT_EQ(G()->PointsFound, 1);
  EXPECT_EQ(LivesShown(), 3);
  EXPECT_EQ(log.Count("wrong clicks"), 0);
  EXPECT_EQ(log.Count("already found 0"), 2);
}

// Diamonds are paid per level of each category: winning the same level number in the other
// category pays again, and what an older build stored for both counts once, for Anime.
TEST_F(LevelTest, DiamondsOfOneCategoryNeverTakeBackTheOthers) {
  PlayerPrefs::SetInt(PrefKeys::TOTAL_GAMES_WON, 10);  // no profile prompt after the third win
  auto winLevel = [&](const std::string& category, int level, int timeLeft) {
    Open(category, level);
    G()->TimeInSeconds = timeLeft;
    for (int i = 0; i < G()->TotalSpots; ++i) FindSpot(i);
    ASSERT_TRUE(Shown("allCanvas/GameWinText")) << category << level;
  };
  winLevel("Anime", 1, 150);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 30);
  winLevel("Lifestyle", 1, 150);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 60);
  EXPECT_EQ(G()->DiamondsGainText->text, "30");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LastDiamondsEarned("Anime", 1)), 30);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LastDiamondsEarned("Lifestyle", 1)), 30);
  // A better replay still replaces that level's own earlier gain.
  winLevel("Lifestyle", 1, 150);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 60);

  // An older build's shared value for level 2: Anime's, taken back at its next win, once.
  PlayerPrefs::SetInt(PrefKeys::LegacyLastDiamondsEarned(2), 20);
  PlayerPrefs::SetInt(PrefKeys::diamonds, 80);
  winLevel("Lifestyle", 2, 150);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 110) << "Lifestyle never reads the shared value";
  winLevel("Anime", 2, 150);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 120) << "Anime's 20 taken back, 30 paid";
  winLevel("Anime", 2, 60);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 110) << "now Anime's own 30 is taken back";
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LastDiamondsEarned("Anime", 2)), 20);
}

// A panel over the level takes the input: the pictures under it neither zoom nor pan.
TEST_F(LevelTest, AnOpenPanelKeepsThePicturesStill) {
  Open("Anime", 0, 2.5);
  const Vector2 empty = EmptyPointOnPicture();
  auto scale = [&] { return View()->original->transform().localScale().x; };
  auto pinchAndWheel = [&] {
    InputQueue::TouchDown(0, empty);
    InputQueue::TouchDown(1, empty + Vector2{60, 0});
    Tick();
    InputQueue::TouchMove(1, empty + Vector2{160, 0});
    Tick();
    InputQueue::TouchUp(0, empty);
    InputQueue::TouchUp(1, empty + Vector2{160, 0});
    Tick();
    for (int i = 0; i < 5; ++i) {
      InputQueue::Wheel(1);
      Tick();
    }
  };
  Press("allCanvas/TopBar/OnClickSettingScreen");
  ASSERT_TRUE(Shown("allCanvas/SettingScreen"));
  pinchAndWheel();
  EXPECT_EQ(scale(), 1.f) << "settings panel";
  Press("allCanvas/SettingScreen/Card/OnClickClose");
  Run(3);
  // A panel that does not pause the clock takes the input as well.
  G()->RateUsPanel->SetActive(true);
  pinchAndWheel();
  EXPECT_EQ(scale(), 1.f) << "rating panel";
  G()->RateUsPanel->SetActive(false);
  Tick();
  // Control: with no panel open the same gestures zoom.
  pinchAndWheel();
  EXPECT_GT(scale(), 1.5f);
  // Zoomed in, a drag under an open panel does not pan.
  const Vector3 before = View()->original->transform().localPosition();
  G()->RateUsPanel->SetActive(true);
  InputQueue::MouseDown(empty);
  Run(0.3);
  InputQueue::MouseMove(empty + Vector2{120, 40});
  Run(0.1);
  InputQueue::MouseUp(empty + Vector2{120, 40});
  Run(0.1);
  EXPECT_EQ(View()->original->transform().localPosition().x, before.x);
  EXPECT_EQ(View()->original->transform().localPosition().y, before.y);
}

// After a loss "Show me" marks every difference that was missed, one by one, at no cost; the
// level stays lost and unsolved, and only home and replay are offered after it.
TEST_F(LevelTest, ShowMeRevealsTheMissedDifferencesAndTheLevelStaysLost) {
  SceneManager::Register("LevelSelection", 1, [](Scene&) {});
  LogCapture log;
  PlayerPrefs::SetInt(PrefKeys::HintsCount, 2);
  Open("Anime", 0);
  const int spots = G()->TotalSpots;
  ASSERT_GE(spots, 3);
  FindSpot(0);
  const Vector2 empty = EmptyPointOnPicture();
  for (int i = 0; i < 3; ++i) TapAt(empty);
  Run(0.5);
  ASSERT_TRUE(Shown("allCanvas/GameOVerText"));
  Press("allCanvas/HelpPopup/Card/OnClickCloseHelp");
  Run(1.0);
  Press("allCanvas/GameOVerText/Card/OnClickShowMissed");
  EXPECT_FALSE(Shown("allCanvas/GameOVerText")) << "the pictures are in sight";
  // One at a time: after the first step only the first missed difference is marked.
  Run(Gameplay::kRevealStep + 0.1);
  EXPECT_TRUE(log.Has(LogLevel::Info, "missed 1"));
  EXPECT_FALSE(log.Has(LogLevel::Info, "missed 2"));
  // A tap on a revealed difference finds nothing.
  Tap(Spot(true, 1));
  Run(Gameplay::kRevealStep * spots + 1.2);
  for (int i = 0; i < spots; ++i) {
    EXPECT_EQ(Spot(true, i)->GetComponent<Image>()->fillAmount, 1.f) << i;
    EXPECT_EQ(Spot(false, i)->GetComponent<Image>()->fillAmount, 1.f) << i;
    EXPECT_EQ(log.Count("missed " + std::to_string(i) + ""), i == 0 ? 0 : 1) << i;
  }
  Run(Gameplay::kRevealDone);
  // The marks stay in sight, with home and replay beside them; no loss panel, no video offer.
  EXPECT_TRUE(Shown("allCanvas/MissedBar"));
  EXPECT_FALSE(Shown("allCanvas/GameOVerText"));
  EXPECT_FALSE(Shown("allCanvas/HelpPopup"));
  // Nothing was paid, found or solved; leaving keeps the lost record.
  EXPECT_EQ(G()->PointsFound, 1);
  EXPECT_EQ(G()->HintsFoundSoFar, std::vector<std::string>{"0"});
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::HintsCount), 2);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), 0);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::diamonds), 0);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved("Anime", 0)), 0);
  Press("allCanvas/MissedBar/OnClickHomeButton");
  EXPECT_EQ(SceneManager::lastRequested(), "LevelSelection");
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 0)), "0");
  EXPECT_EQ(log.Count("level_finished"), 0);
}

// Relaxed play: the clock stands still, misses cost no life, and the win pays coins but leaves the
// weekly score where it was and sends nothing.
TEST_F(LevelTest, RelaxedWinPaysCoinsAndLeavesTheScore) {
  PlayerPrefs::SetInt(PrefKeys::RelaxedPlay, 1);
  PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, 7);
  LogCapture log;
  Open("Anime", 0);
  ASSERT_TRUE(G()->relaxed);
  const int clock = G()->TimeInSeconds;
  EXPECT_EQ(G()->TimeText->text, "Relaxed");
  const Vector2 empty = EmptyPointOnPicture();
  for (int i = 0; i < 4; ++i) {
    TapAt(empty);
    Run(0.1);
  }
  Run(clock + 5.0);  // longer than the level's time
  EXPECT_EQ(LivesShown(), 3);
  EXPECT_FALSE(G()->IsGameOVer);
  EXPECT_FALSE(Shown("allCanvas/GameOVerText"));
  EXPECT_EQ(G()->TimeInSeconds, clock);
  EXPECT_EQ(G()->TimeText->text, "Relaxed");
  EXPECT_EQ(log.Count("wrong clicks"), 0);
  EXPECT_EQ(Played("lifelost"), 4);  // a miss still shows and sounds

  for (int i = 0; i < G()->TotalSpots; ++i) {
    FindSpot(i);
    Run(0.3);
  }
  Tick();
  EXPECT_TRUE(Shown("allCanvas/GameWinText"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT), 50);
  EXPECT_EQ(G()->coinsText->text, "+50");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::SCORE_AMOUNT), 7);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved("Anime", 0)), 2);
  // No score goes out: the send (which would log that it cannot) is never tried.
  EXPECT_FALSE(log.Has(LogLevel::Error, " Unable to send score Firebase not login"));
  EXPECT_TRUE(log.Has(LogLevel::Info, "Relaxed win: coins paid, no score"));
  // Slow play earns the stars it would on the clock: none after the level's whole time.
  EXPECT_EQ(G()->starwon, 0);
}

}  // namespace
}  // namespace gameplay_test
