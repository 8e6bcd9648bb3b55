// The unlock popup of the level grid: paying coins, unlocking with an ad (and its first win),
// coins for an ad, and the interface coming back when an ad gives nothing.
#include "content/select_level.h"
#include "content/selection_screen_entity.h"
#include "gameplay/unlock_level_popup.h"
#include "level_fixture.h"
#include "platform/ads/simulated_ad_network.h"
#include "scenes/category_selection_screen.h"
#include "scenes/level_selection_screen.h"
#include "scenes/main_menu_screen.h"

namespace gameplay_test {
namespace {

// These paths start below the root object that carries the scene's own name, which is where At
// begins its search. Buttons are reached by appending "/Card/" and the button's name.
const char* kPopup = "allCanvas/UnlockLevelPopup/popup";
const char* kGetCoins = "allCanvas/UnlockLevelPopup/showGetCoins";
const char* kCoinReward = "allCanvas/UnlockLevelPopup/coinRewardAfterAd";

class UnlockPopupTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    RegisterLevelSelectionScreen();
    RegisterCategorySelectionScreen();
    RegisterMainMenuScreen();
    // State reads its key for "Anime" too, so the two must name the same category.
    CategoryManager::currentCategory = "Anime";
  }

  static std::string Active() { return SceneManager::GetActiveScene().name(); }
  static GameObject* At(const std::string& path) {
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects())
      if (root->name() == Active()) {
        Transform* t = root->transform().Find(path);
        return t ? t->gameObject() : nullptr;
      }
    return nullptr;
  }
  // False both for an object that does not exist and for one hidden by itself or by a parent.
  // Hiding allCanvas therefore makes every panel under it count as down.
  static bool Up(const std::string& path) {
    GameObject* go = At(path);
    return go && go->activeInHierarchy();
  }
  // The object has to be visible before it is tapped, so a test cannot press a button of a closed
  // panel by accident. A failed ASSERT returns from this helper only.
  void Push(const std::string& path) {
    GameObject* go = At(path);
    ASSERT_NE(go, nullptr) << path;
    ASSERT_TRUE(go->activeInHierarchy()) << path;
    Tap(go);
  }

  void OpenGrid() {
    SceneManager::LoadScene("LevelSelection");
    Tick();
    Tick();
    ASSERT_EQ(Active(), "LevelSelection");
  }
  // Taps a tile of the grid, scrolled into view first.
  void TapTile(int index) {
    auto* scroll = At("allCanvas/Scroll View")->GetComponent<ScrollRect>();
    // Leftover scrolling speed would move the tile away again during the Tick before the tap.
    scroll->velocity = {};
    // Four tiles make a row, and position 1 is the top while 0 is the bottom. The integer division
    // gives the row: index 9 is in row 2, so the position is 1 - 2/62, about 0.97.
    scroll->SetVerticalNormalizedPosition(1.f - (index / 4) / 62.f);
    Tick();
    Push("allCanvas/Scroll View/Viewport/All_parents/Row" + std::to_string(index / 4) + "/" + std::to_string(index));
  }
  void OfferUnlock(int index) {
    OpenGrid();
    TapTile(index);
    ASSERT_TRUE(Up(kPopup));
    // Indexes count from 0 and the popup's label from 1, so index 9 is offered as "10".
    ASSERT_EQ(UnlockLevelPopup::Instance->levelText->text, std::to_string(index + 1));
  }
  static int Coins() { return PlayerPrefs::GetInt(PrefKeys::COINS_AMOUNT, 0); }
  // The tests rely on three values: 0 while locked, which is also the default, 1 once unlocked and
  // 2 after a win.
  static int State(int level) { return PlayerPrefs::GetInt(PrefKeys::LvlSolved("Anime", level), 0); }
  // Waits out the simulated ad (one second long) and its reward.
  void WatchAd() {
    ASSERT_TRUE(SimulatedAdNetwork::IsShowing());
    Run(1.2);
  }
  void CloseAd() {
    // The ad is looked up by its own name because At sees only what hangs below the active scene's
    // root.
    GameObject* close = FindNamed("SimulatedAd");
    ASSERT_NE(close, nullptr);
    Transform* button = close->transform().Find("Close");
    ASSERT_NE(button, nullptr);
    Tap(button->gameObject());
    Tick();
  }
};

TEST_F(UnlockPopupTest, ExactlyOneHundredCoinsUnlockAndOpenTheLevel) {
  // The exact price, so the balance ends at 0. The next test takes the other side of the limit
  // with 99.
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, 100);
  OfferUnlock(9);
  Push(std::string(kPopup) + "/Card/UnlockLevel");
  EXPECT_EQ(Coins(), 0);
  EXPECT_EQ(State(9), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel), 9);
  // The flag decides the first-win coins, so a level paid with coins must not leave it set.
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD, 0), 0);
  Tick();
  ASSERT_EQ(Active(), "Gameplay");
  ASSERT_NE(G(), nullptr);
  EXPECT_EQ(G()->Currentlevel, 9);

  // Back on the grid the paid level is open: a tap plays it and asks for nothing more.
  OpenGrid();
  EXPECT_EQ(Select_Level::instance->allLevels[9]->look(), SelectionScreenEntity::Look::Unlocked);
  TapTile(9);
  EXPECT_FALSE(Up(kPopup));
  // A tap on an open tile goes through the loading panel, and the level follows only after a wait.
  // Buying in the popup needed just one Tick.
  EXPECT_TRUE(Up("allCanvas/LoadingManager/loadingPanelUI"));
  Run(1.1);
  EXPECT_EQ(Active(), "Gameplay");
  EXPECT_EQ(Coins(), 0);
}

TEST_F(UnlockPopupTest, NinetyNineCoinsOfferCoinsAndTakeNothing) {
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, 99);
  OfferUnlock(9);
  Push(std::string(kPopup) + "/Card/UnlockLevel");
  EXPECT_TRUE(Up(kGetCoins));
  EXPECT_EQ(Coins(), 99);
  EXPECT_EQ(State(9), 0);
  // Gives a wrongly started scene change time to happen before the scene is checked.
  Run(0.5);
  EXPECT_EQ(Active(), "LevelSelection");
  // Both panels close on their own buttons.
  Push(std::string(kGetCoins) + "/Card/Close");
  EXPECT_FALSE(Up(kGetCoins));
  Push(std::string(kPopup) + "/Card/Close");
  EXPECT_FALSE(Up(kPopup));
}

TEST_F(UnlockPopupTest, AdUnlockHidesTheInterfaceThenPaysThreeHundredOnTheFirstWin) {
  CreateAds();
  OfferUnlock(9);
  Push(std::string(kPopup) + "/Card/UnlockWithAd");
  EXPECT_FALSE(Up("allCanvas"));
  WatchAd();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD), 1);
  EXPECT_EQ(State(9), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel), 9);
  // Unlocking with the ad pays nothing by itself. The 300 coins come with the win further down.
  EXPECT_EQ(Coins(), 0);
  Run(0.2);
  ASSERT_EQ(Active(), "Gameplay");
  Run(1.1);
  ASSERT_NE(G(), nullptr);
  ASSERT_EQ(G()->Currentlevel, 9);

  // Play it to a win.
  const int spots = G()->TotalSpots;
  ASSERT_GT(spots, 0);
  // The win needs every spot found. The Tick after the loop comes before the result is read.
  for (int i = 0; i < spots; ++i) FindSpot(i);
  Tick();
  ASSERT_TRUE(G()->IsGameOVer);
  // The balance was 0, so this is the whole ad-unlock reward for a first win.
  EXPECT_EQ(Coins(), 300);
  EXPECT_EQ(State(9), 2);
  // Next clears the ad flag and leads back to the grid, where index 10 is now open.
  Press("allCanvas/GameWinText/Card/OnClickNextButton");
  Tick();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD), 0);
  ASSERT_EQ(Active(), "LevelSelection");
  Tick();
  EXPECT_EQ(Select_Level::instance->allLevels[9]->look(), SelectionScreenEntity::Look::Solved);
  EXPECT_EQ(Select_Level::instance->allLevels[10]->look(), SelectionScreenEntity::Look::Unlocked);
}

TEST_F(UnlockPopupTest, CoinAdAddsTwoHundredAndUnlocksNothing) {
  CreateAds();
  // Too little for the price of 100, so the popup offers coins instead. The sums are 20 + 200 =
  // 220 after the ad and 220 - 100 = 120 after the unlock.
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, 20);
  OfferUnlock(12);
  Push(std::string(kPopup) + "/Card/UnlockLevel");
  ASSERT_TRUE(Up(kGetCoins));
  Push(std::string(kGetCoins) + "/Card/WatchAdForCoins");
  EXPECT_FALSE(Up("allCanvas"));
  WatchAd();
  EXPECT_EQ(Coins(), 220);
  // The reward has already arrived while the ad is still open. Closing the ad afterwards must not
  // pay a second time or start a level, which the checks after CloseAd cover.
  EXPECT_TRUE(Up("allCanvas"));
  EXPECT_TRUE(Up(kCoinReward));
  EXPECT_FALSE(Up(kPopup));
  EXPECT_FALSE(Up(kGetCoins));
  EXPECT_EQ(State(12), 0);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD, 0), 0);
  CloseAd();
  Run(0.5);
  EXPECT_EQ(Active(), "LevelSelection");
  EXPECT_EQ(Coins(), 220);
  Push(std::string(kCoinReward) + "/Card/Ok");
  EXPECT_FALSE(Up(kCoinReward));
  // Now rich enough: the same level unlocks with coins.
  TapTile(12);
  Push(std::string(kPopup) + "/Card/UnlockLevel");
  EXPECT_EQ(Coins(), 120);
  EXPECT_EQ(State(12), 1);
}

// Whatever keeps the reward from coming, the grid gets its interface back and nothing changes.
TEST_F(UnlockPopupTest, InterfaceComesBackWhenTheAdGivesNothing) {
  struct Case {
    const char* name;
    bool filled;
    bool failShow;
    bool closeEarly;
    const char* button;
  };
  const Case cases[] = {
      {"closed early, unlock", true, false, true, "UnlockWithAd"},
      {"closed early, coins", true, false, true, "WatchAdForCoins"},
      {"fails to show", true, true, false, "UnlockWithAd"},
      {"none loaded", false, false, false, "UnlockWithAd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written for each case, also when false, so that a failure asked for by one case does not
    // carry over to the next.
    Settings::Set("ads.sim.fail_show", c.failShow ? "true" : "false");
    CreateAds(c.filled);
    OfferUnlock(9);
    if (std::string(c.button) == "WatchAdForCoins") {
      // The balance is 0 here, so this button leads to the panel that offers coins for an ad.
      Push(std::string(kPopup) + "/Card/UnlockLevel");
      Push(std::string(kGetCoins) + "/Card/WatchAdForCoins");
    } else {
      Push(std::string(kPopup) + "/Card/UnlockWithAd");
    }
    if (c.closeEarly) {
      EXPECT_FALSE(Up("allCanvas"));
      // Well short of the ad's one second, so the reward has not been earned when it is closed.
      Run(0.3);
      CloseAd();
    }
    // Longer than a whole ad, so a reward that still came late would show up in the checks below.
    Run(1.5);
    EXPECT_TRUE(Up("allCanvas"));
    EXPECT_EQ(Active(), "LevelSelection");
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(State(9), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::UNLOCKED_WITH_AD, 0), 0);
    EXPECT_FALSE(Up(kCoinReward));
    // The next case brings its own ad manager.
    if (GameObject* ads = FindNamed("AdsManager")) Destroy(ads);
    Tick();
  }
}

}  // namespace
}  // namespace gameplay_test
