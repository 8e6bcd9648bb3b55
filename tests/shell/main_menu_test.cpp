// The main menu: what it shows on opening, its one-time prompts, the name form and where each
// button leads.
#include <cstdlib>

#include "backend/firebase_manager.h"
#include "platform/render/renderer.h"
#include "scenes/ui_kit.h"
#include "shell/mainmenu.h"
#include "shell_fixture.h"
#include "social/player_data_manager.h"
#include "state/coins_manager.h"
#include "state/setting_screen.h"
#include "state/sound_manager.h"

namespace shell_test {
namespace {

using MainMenuTest = ShellTest;

// The stored balances must be written before the menu opens, since the labels are checked straight
// after Open with no Tick between. Time scale starts at 0, as a paused game would leave it, so the
// check for 1 proves that opening the menu sets it running again.
TEST_F(MainMenuTest, OpeningShowsBalancesAvatarAndHoldsTheLeaderboardFiveSeconds) {
  PlayerPrefs::SetInt(PrefKeys::COINS_AMOUNT, 340);
  PlayerPrefs::SetInt(PrefKeys::SCORE_AMOUNT, 12);
  PlayerPrefs::SetInt(PrefKeys::diamonds, 27);
  PlayerPrefs::SetInt(PrefKeys::SelectedAvatar, 5);
  Time::SetTimeScale(0.f);
  Open("MainMenu");
  EXPECT_EQ(Time::timeScale(), 1.f);
  EXPECT_EQ(TextOf("MainmenuScreen/TopBar/Coins/coinsAmount"), "340");
  EXPECT_EQ(TextOf("MainmenuScreen/WeeklyScore/scoreText"), "12");
  EXPECT_EQ(TextOf("MainmenuScreen/TopBar/Diamonds/PointCounter"), "27");
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_FALSE(Mainmenu::instance->Display_Avatrs.empty());
  for (Image* img : Mainmenu::instance->Display_Avatrs) EXPECT_EQ(img->sprite, Sound_Manager::instance->avatars[5]);
  // No prompt on a first start.
  for (const char* p : {"EmailPopup", "NamePopup", "payoutsPopup", "Profile_Screen", "ProfileMessageScreen"})
    EXPECT_FALSE(Shown(p)) << p;

  // The leaderboard cannot be pressed for 5 s.
  EXPECT_TRUE(Shown("MainmenuScreen/LeaderboardButton/leaderboardLoadingIcon"));
  Press("MainmenuScreen/LeaderboardButton");
  EXPECT_FALSE(Shown("LeaderboardPanel"));
  // The two runs add up to the 5 s hold: after 4.7 s the button must still be locked, and the
  // further 0.3 s must release it and hide the loading icon.
  Run(4.7);
  EXPECT_FALSE(Mainmenu::instance->LeaderboardButton->interactable);
  Run(0.3);
  EXPECT_TRUE(Mainmenu::instance->LeaderboardButton->interactable);
  EXPECT_FALSE(Shown("MainmenuScreen/LeaderboardButton/leaderboardLoadingIcon"));
  Press("MainmenuScreen/LeaderboardButton");
  EXPECT_TRUE(Shown("LeaderboardPanel"));
  Back();
  EXPECT_FALSE(Shown("LeaderboardPanel"));
}

// won and shown are the stored values before the menu opens; prompt is whether that opening should
// show the profile screen and its message.
struct ProfileCase {
  int won, shown;
  bool prompt;
};

// The match is on the exact count, not a threshold: with 4 wins and the flag still 0 there is no
// prompt, so a player who passes 3 without opening the menu does not get it later. Each case
// writes both stored values again, so the flag set by the first case does not reach the next.
TEST_F(MainMenuTest, ProfilePromptOnlyAtExactlyThreeWinsAndOnce) {
  for (ProfileCase c : {ProfileCase{3, 0, true}, ProfileCase{4, 0, false}, ProfileCase{3, 1, false},
                        ProfileCase{2, 0, false}}) {
    SCOPED_TRACE("won " + std::to_string(c.won) + ", shown " + std::to_string(c.shown));
    PlayerPrefs::SetInt(PrefKeys::TOTAL_GAMES_WON, c.won);
    PlayerPrefs::SetInt(PrefKeys::ProfileShown, c.shown);
    LogCapture log;
    Open("MainMenu");
    EXPECT_EQ(Shown("Profile_Screen"), c.prompt);
    EXPECT_EQ(Shown("ProfileMessageScreen"), c.prompt);
    EXPECT_EQ(log.Contains("Showing game won after 3 games won"), c.prompt);
    // Only a shown prompt may change the flag: 3 wins turn 0 into 1, while 4 wins leave it at 0,
    // and a flag already at 1 stays there.
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::ProfileShown), c.prompt ? 1 : c.shown);
    if (c.prompt) {
      // Opening the menu again does not show it a second time.
      Open("CategorySelection");
      Open("MainMenu");
      EXPECT_FALSE(Shown("ProfileMessageScreen"));
    }
  }
}

// Iswinner works as a pending mark that outlives screen changes. While an email is stored the menu
// leaves it set and shows nothing; with the email empty the menu shows the popup and clears it.
TEST_F(MainMenuTest, WinnerWithoutEmailGetsTheEmailPromptOnce) {
  Open("MainMenu");
  PlayerDataManager::instance->Iswinner = true;
  PlayerPrefs::SetString(PrefKeys::SignedInEmail, "ann@example.com");
  Open("CategorySelection");
  Open("MainMenu");
  EXPECT_FALSE(Shown("EmailPopup"));
  EXPECT_TRUE(PlayerDataManager::instance->Iswinner);

  PlayerPrefs::SetString(PrefKeys::SignedInEmail, "");
  Open("CategorySelection");
  Open("MainMenu");
  EXPECT_TRUE(Shown("EmailPopup"));
  EXPECT_FALSE(PlayerDataManager::instance->Iswinner);
  // It leads to the form.
  Press("EmailPopup/Card/AddEmail");
  EXPECT_FALSE(Shown("EmailPopup"));
  EXPECT_TRUE(Shown("NamePopup"));
  // The email is still empty here, so what keeps the popup away is the mark cleared when it was
  // first shown.
  Open("CategorySelection");
  Open("MainMenu");
  EXPECT_FALSE(Shown("EmailPopup"));
}

// One press stacks three layers: the store, the payouts popup and the name form on top. Back has
// to take them off in the reverse order, one per press, and the menu returns only when the store
// goes.
TEST_F(MainMenuTest, FirstStoreVisitShowsPayoutsOnceAndTheNameFormWhileNotRegistered) {
  Open("MainMenu");
  // Empties the record of played sounds, so the count below covers this one press.
  Audio::ClearPlayed();
  Press("MainmenuScreen/OnClick_StoreScreen");
  EXPECT_EQ(Clicks(), 1);
  EXPECT_TRUE(Shown("StoreScreen"));
  EXPECT_FALSE(Shown("MainmenuScreen"));
  EXPECT_TRUE(Shown("payoutsPopup"));
  EXPECT_TRUE(Shown("NamePopup"));  // over the store
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::PayoutsShown), 1);
  // Each back press closes the topmost panel, then the store itself.
  Back();
  EXPECT_FALSE(Shown("NamePopup"));
  Back();
  EXPECT_FALSE(Shown("payoutsPopup"));
  Back();
  EXPECT_FALSE(Shown("StoreScreen"));
  EXPECT_TRUE(Shown("MainmenuScreen"));

  // A registered record: neither shows.
  FirebaseManager::Instance()->_UserData.Name = "Ann";
  FirebaseManager::Instance()->_UserData.Email = "ann@example.com";  // registered means an address
  Press("MainmenuScreen/OnClick_StoreScreen");
  EXPECT_TRUE(Shown("StoreScreen"));
  // PayoutsShown has been 1 since the first visit, which rules this popup out; the name form is
  // kept away by the filled record.
  EXPECT_FALSE(Shown("payoutsPopup"));
  EXPECT_FALSE(Shown("NamePopup"));
}

struct SubmitCase {
  std::string name, email;
  bool accepted;
};

TEST_F(MainMenuTest, SubmitNeedsThreeCharactersAndAnEmail) {
  Open("MainMenu");
  Mainmenu* m = Mainmenu::instance.get();
  CoinsManager::Instance->SetScore(9);
  for (const SubmitCase& c : {SubmitCase{"", "a@b.c", false}, SubmitCase{"ab", "a@b.c", false},
                              SubmitCase{"abc", "", false}, SubmitCase{"abc", "x", true},
                              // Characters, not bytes: two Chinese characters are six bytes.
                              SubmitCase{"名字", "a@b.c", false}, SubmitCase{"né", "a@b.c", false},
                              SubmitCase{"名字们", "a@b.c", true}}) {
    SCOPED_TRACE(c.name + " / " + c.email);
    FirebaseManager::Instance()->_UserData = {};
    m->NamePopup->SetActive(true);
    m->Errormsg->SetActive(false);
    m->namefield->SetTextWithoutNotify(c.name);
    m->emailfield->SetTextWithoutNotify(c.email);
    Press("NamePopup/Card/OnClicksubmit");
    EXPECT_EQ(Shown("NamePopup/Card/Errormsg"), !c.accepted);
    EXPECT_EQ(Shown("NamePopup"), !c.accepted);
    const FirebaseUserData& u = FirebaseManager::Instance()->_UserData;
    EXPECT_EQ(u.Name, c.accepted ? c.name : "");
    EXPECT_EQ(u.Email, c.accepted ? c.email : "");
    EXPECT_EQ(u.Score, c.accepted ? 9 : 0);
  }
  // The notice goes with a tap on it.
  m->NamePopup->SetActive(true);
  m->Errormsg->SetActive(true);
  Press("NamePopup/Card/Errormsg");
  EXPECT_FALSE(Shown("NamePopup/Card/Errormsg"));
}

// The settings' icons say what the switches say, and a page no browser opens is named on screen.
TEST_F(MainMenuTest, SwitchedOffIconsShowAndAPageWithoutABrowserSaysWhereItIs) {
  Open("MainMenu");
  Press("MainmenuScreen/TopBar/OnClick_SettingScreen");
  Run(0.5);  // the card has popped in
  Image* sound = Find("SettingScreen/Card/SoundIcon")->GetComponent<Image>();
  Image* music = Find("SettingScreen/Card/MusicIcon")->GetComponent<Image>();
  ASSERT_NE(UiKit::UiSprite("sound_off"), nullptr) << "the interface art is not built";
  EXPECT_EQ(sound->sprite, UiKit::UiSprite("sound_on"));
  Press("SettingScreen/Card/OnClickSoundbtn");
  Press("SettingScreen/Card/OnClickMusicbtn");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::Sound), 0);
  EXPECT_EQ(sound->sprite, UiKit::UiSprite("sound_off"));
  EXPECT_EQ(music->sprite, UiKit::UiSprite(PlayerPrefs::GetInt(PrefKeys::Music) == 1 ? "music_on" : "music_off"));
  Press("SettingScreen/Card/OnClickSoundbtn");
  EXPECT_EQ(sound->sprite, UiKit::UiSprite("sound_on"));

  EXPECT_FALSE(Shown("linkPanel"));
  Press("SettingScreen/Card/OnClickPrivacypolicy");  // a browser opened it
  EXPECT_FALSE(Shown("linkPanel"));
  Settings::Set("device.url_opener", "/nonexistent/browser");
  Press("SettingScreen/Card/OnClickTermsOfUse");
  ASSERT_TRUE(Shown("linkPanel"));
  EXPECT_NE(TextOf("linkPanel/Card/Text").find(Settings::GetString("app.terms_url")), std::string::npos)
      << TextOf("linkPanel/Card/Text");
  Back();
  EXPECT_FALSE(Shown("linkPanel"));
}

// Reduced motion, switched on in settings, stills the Play button's pulse and every panel's
// opening; the text size steps 100 -> 125 -> 150 -> 100 and every text follows it.
TEST_F(MainMenuTest, ReducedMotionLeavesNoAnimatorRunningAndTheTextSizeSteps) {
  struct Restore {
    ~Restore() {
      Animator::reducedMotion = false;
      Text::sizeScale = 1;
    }
  } restore;
  auto running = [] {
    std::vector<std::string> moving;
    for (const auto& scene : SceneManager::LoadedScenes())
      for (GameObject* root : scene->GetRootGameObjects())
        for (Animator* a : root->GetComponentsInChildren<Animator>(true))
          if (a->isActiveAndEnabled() && a->running()) moving.push_back(a->gameObject()->Path());
    return moving;
  };
  Open("MainMenu");
  Run(0.5);
  EXPECT_FALSE(running().empty());  // the Play button pulses
  Press("MainmenuScreen/TopBar/OnClick_SettingScreen");
  Run(0.5);
  Press("SettingScreen/Card/OnClickMotionbtn");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::ReducedMotion), 1);
  EXPECT_TRUE(Animator::reducedMotion);
  Back();
  Run(0.1);
  EXPECT_EQ(running(), std::vector<std::string>{});
  // A panel opened now is at its full size at once.
  Press("MainmenuScreen/TopBar/OnClick_SettingScreen");
  EXPECT_EQ(running(), std::vector<std::string>{});
  EXPECT_EQ(Find("SettingScreen/Card")->transform().localScale().x, 1.f);

  Text* size = Find("SettingScreen/Card/OnClickTextSizebtn/Label")->GetComponent<Text>();
  EXPECT_EQ(size->text, "100 %");
  for (int percent : {125, 150, 100}) {
    Press("SettingScreen/Card/OnClickTextSizebtn");
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::TextSize), percent);
    EXPECT_EQ(size->text, std::to_string(percent) + " %");
    EXPECT_FLOAT_EQ(Text::sizeScale, percent / 100.f);
  }
  Back();

  // Stored, they hold from the next start on; a menu opened still has nothing moving.
  PlayerPrefs::SetInt(PrefKeys::TextSize, 150);
  Animator::reducedMotion = false;
  SettingScreen::ApplyAccessibility();
  EXPECT_TRUE(Animator::reducedMotion);
  EXPECT_FLOAT_EQ(Text::sizeScale, 1.5f);
  Open("MainMenu");
  Run(0.5);
  EXPECT_EQ(running(), std::vector<std::string>{});
}

TEST_F(MainMenuTest, ButtonsLeadToTheirPagesAndBackAsksBeforeQuitting) {
  Open("MainMenu");
  Press("MainmenuScreen/TopBar/OnClick_SettingScreen");
  EXPECT_TRUE(Shown("SettingScreen"));
  Press("SettingScreen/Card/OnClickPrivacypolicy");
  Press("SettingScreen/Card/OnClickTermsOfUse");
  // Compares the whole list, so each button must open exactly one page, and in the order pressed.
  EXPECT_EQ(Device::OpenedUrls(), (std::vector<std::string>{Settings::GetString("app.privacy_url"),
                                                             Settings::GetString("app.terms_url")}));
  Press("SettingScreen/Card/OpenFaqPage");
  EXPECT_TRUE(Shown("faqPanel"));
  // Closes the FAQ alone: the next press needs the settings panel still open beneath it.
  Back();
  Press("SettingScreen/Card/OnClick_AboutsScreen");
  EXPECT_FALSE(Shown("SettingScreen"));
  EXPECT_TRUE(Shown("AboutsScreen"));
  EXPECT_FALSE(Shown("MainmenuScreen"));
  // The about page took the place of the settings panel as well as the menu, yet one back press
  // leads to the menu.
  Back();
  EXPECT_TRUE(Shown("MainmenuScreen"));

  // Tutorial pages step forward one at a time.
  Press("MainmenuScreen/TopBar/OnClick_SettingScreen");
  Press("SettingScreen/Card/OnClick_TutorialScreen");
  EXPECT_TRUE(Shown("TutorialScreen/Page0"));
  Press("TutorialScreen/Page0/OnclickStepNext");
  EXPECT_FALSE(Shown("TutorialScreen/Page0"));
  EXPECT_TRUE(Shown("TutorialScreen/Page1"));
  // The top bar's button leaves the tutorial from its second page directly, without stepping back
  // through the first.
  Press("TutorialScreen/TopBar/OnClick_BackBtn");
  EXPECT_TRUE(Shown("MainmenuScreen"));

  // The settings panel closes back to the menu.
  Press("MainmenuScreen/TopBar/OnClick_SettingScreen");
  Run(0.3);  // the panel pops in
  Audio::ClearPlayed();
  Press("SettingScreen/Card/OnClickClose");
  EXPECT_FALSE(Shown("SettingScreen"));
  EXPECT_EQ(Clicks(), 1);

  Press("MainmenuScreen/TopBar/OnClick_ProfilBtn");
  EXPECT_TRUE(Shown("Profile_Screen"));
  Back();
  EXPECT_FALSE(Shown("Profile_Screen"));

  // With no panel open, back asks before quitting.
  Back();
  EXPECT_TRUE(Shown("QuitPrompt"));
  EXPECT_EQ(ActiveScreen(), "MainMenu");
  // A second back press dismisses the question; it does not count as a yes.
  Back();
  EXPECT_FALSE(Shown("QuitPrompt"));

  Press("MainmenuScreen/OnClick_playbtn");
  // The change of screen is given time to finish before the active screen is read.
  Run(0.2);
  EXPECT_EQ(ActiveScreen(), "CategorySelection");
  Press("TopBar/OnClickHomebtn");
  Run(0.1);
  EXPECT_EQ(ActiveScreen(), "MainMenu");
}


// The legacy score board opens from the menu's button and closes on back.
TEST_F(MainMenuTest, HighScoresButtonOpensTheBoardPanel) {
  Open("MainMenu");
  Press("MainmenuScreen/HighScores");
  EXPECT_TRUE(Shown("HighScoresPanel"));
  Back();
  EXPECT_FALSE(Shown("HighScoresPanel"));
}

// An idle menu stops presenting frames once its endless pulses have come to rest, with a panel
// over it or not; the player's input sets them moving again. Drawn in a window on SDL's dummy
// video driver, where every presented frame is counted.
TEST_F(MainMenuTest, AnIdleMenuStopsPresentingUntilThePlayerMoves) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  struct Restore {
    ~Restore() {
      Renderer::Shutdown();
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("SDL_RENDER_DRIVER");
      Screen::SetSize(1080, 1920);
    }
  } restore;
  Renderer::Options o;
  o.headless = false;
  o.windowScalePercent = 10;
  if (!Renderer::Init(o)) GTEST_SKIP() << "no dummy video driver";
  struct Case {
    const char* name;
    bool firstVisit;      // the day's reward and the welcome over the menu
    const char* press;    // a panel opened by a button, or nothing
  };
  for (const Case& c : {Case{"bare", false, nullptr}, Case{"first visit", true, nullptr},
                        Case{"settings", false, "MainmenuScreen/TopBar/OnClick_SettingScreen"},
                        Case{"leaderboard", false, "MainmenuScreen/LeaderboardButton"}}) {
    SCOPED_TRACE(c.name);
    if (c.firstVisit) {
      PlayerPrefs::SetString(PrefKeys::LastRewardTime, "2026-12-20T11:00:00Z");  // two days ago
      PlayerPrefs::SetInt(PrefKeys::TutorialComplete, 0);
    }
    Open("MainMenu");
    Run(5.2);  // the leaderboard opens after 5 s
    if (c.firstVisit) {
      EXPECT_TRUE(Shown("DailyRewardUI/dailyRewardPanel"));
      EXPECT_TRUE(Shown("InitialTutorial/tutorialPanel"));
    }
    if (c.press) Press(c.press);
    Run(8);
    const uint64_t rested = Renderer::presentedFrames();
    Run(4);
    EXPECT_EQ(Renderer::presentedFrames(), rested) << "frames presented while idle";
    InputQueue::MouseMove({10, 10});
    Run(0.5);
    EXPECT_GT(Renderer::presentedFrames(), rested) << "the pulse did not move again";
    Run(8);
    const uint64_t again = Renderer::presentedFrames();
    Run(2);
    EXPECT_EQ(Renderer::presentedFrames(), again);
    Open("CategorySelection");
  }
}

}  // namespace
}  // namespace shell_test
