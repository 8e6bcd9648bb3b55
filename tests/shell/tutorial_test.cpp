// The first visit's welcome and the guided tutorial on the menu's tutorial page.
#include "gameplay/text_witer.h"
#include "shell/mainmenu.h"
#include "shell/tutorial_manager.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using TutorialTest = ShellTest;

TEST_F(TutorialTest, WelcomeShowsOnTheFirstVisitOnly) {
  PlayerPrefs::SetInt(PrefKeys::TutorialComplete, 0);
  Open("MainMenu");
  EXPECT_TRUE(Shown("InitialTutorial/tutorialPanel"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::TutorialComplete), 1);
  // It leads to the tutorial.
  Run(0.3);
  Press("InitialTutorial/tutorialPanel/Card/ShowMe");
  EXPECT_TRUE(Shown("TutorialScreen/Page0"));
  EXPECT_FALSE(Shown("MainmenuScreen"));

  Open("CategorySelection");
  Open("MainMenu");
  EXPECT_FALSE(Shown("InitialTutorial/tutorialPanel"));
}

TEST_F(TutorialTest, FourStepsThenTheStoryAndBackToTheMenuFiveSecondsLater) {
  Open("MainMenu");
  Mainmenu::instance->CloseAllMenus();
  Mainmenu::instance->OnClick_TutorialScreen();
  Find("TutorialScreen/GuidedTutorial")->SetActive(true);
  Tick();
  auto* tm = Find("TutorialScreen/GuidedTutorial")->GetComponent<TutorialManager>();
  ASSERT_NE(tm, nullptr);
  EXPECT_FALSE(tm->firstbtn->activeSelf());
  Run(1.1);
  EXPECT_TRUE(tm->firstbtn->activeSelf());
  EXPECT_TRUE(tm->oneFingre->activeSelf());
  EXPECT_TRUE(tm->myanim->enabled());

  const std::string g = "TutorialScreen/GuidedTutorial/";
  Audio::ClearPlayed();
  Press(g + "OriginalFrame/Picture/firstbtn");
  EXPECT_EQ(tm->myanim->currentState(), "second");
  EXPECT_TRUE(tm->firstSpot->activeSelf() && tm->firstSpot_2->activeSelf());
  EXPECT_FALSE(tm->firstbtn->activeSelf() || tm->oneFingre->activeSelf());
  EXPECT_TRUE(tm->secondbtn->activeSelf() && tm->twofingure->activeSelf());

  Press(g + "CopyFrame/Picture/secondbtn");
  EXPECT_EQ(tm->myanim->currentState(), "third");
  EXPECT_TRUE(tm->secondSpot->activeSelf() && tm->secondSpot_2->activeSelf());
  EXPECT_TRUE(tm->Thirdbtn->activeSelf() && tm->Threefingure->activeSelf());

  Press(g + "Thirdbtn");
  EXPECT_EQ(tm->myanim->currentState(), "Fourth");
  EXPECT_TRUE(tm->forthbtn->activeSelf() && tm->fourFingure->activeSelf());

  Run(0.3);
  Press(g + "forthbtn");
  EXPECT_EQ(Clicks(), 4);
  EXPECT_FALSE(tm->myanim->enabled());
  EXPECT_TRUE(Shown(g + "end_Tutorial"));

  // The story types itself, then its stars come in.
  auto* writer = Find(g + "end_Tutorial/Card/Story")->GetComponent<Text_Witer>();
  ASSERT_NE(writer, nullptr);
  EXPECT_FALSE(writer->Creditz->enabled());
  Run(4.5);
  EXPECT_EQ(writer->txt->text, writer->story);
  EXPECT_TRUE(writer->Creditz->enabled());
  EXPECT_TRUE(Shown("TutorialScreen"));
  Run(0.6);
  EXPECT_FALSE(Shown("TutorialScreen"));
  EXPECT_TRUE(Shown("MainmenuScreen"));

  // A second round starts from the first step again.
  Mainmenu::instance->CloseAllMenus();
  Mainmenu::instance->OnClick_TutorialScreen();
  Tick();
  EXPECT_FALSE(tm->end_Tutorial->activeSelf());
  Run(1.1);
  EXPECT_TRUE(tm->firstbtn->activeSelf());
}

}  // namespace
}  // namespace shell_test
