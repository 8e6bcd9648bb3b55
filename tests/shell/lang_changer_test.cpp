// The Chinese build: its splash stores the choice, and the shell's screens switch every text.
#include "scenes/gameplay_screen.h"
#include "scenes/splash_screen.h"
#include "shell/lang_changer.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// Drives the language switch end to end: a test puts the build setting or the stored IsChinese
// flag in place, opens screens, and reads labels back by object path. The splash turns the setting
// into the stored flag, and the screens opened after it take their wording from that flag. The
// order therefore matters: setting or flag first, then Open. The last test leaves the shell's own
// wording aside and hands a changer its objects directly.
class LangChangerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterSplashScreen();
  }
};

TEST_F(LangChangerTest, ChineseBuildSwitchesTheSplashAndTheMenuForGood) {
  Settings::Set("app.chinese_build", "true");
  LogCapture log;
  Open("SplashScreen");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::IsChinese), 1);
  EXPECT_EQ(TextOf("Tagline"), "找出不同之处");
  EXPECT_EQ(TextOf("QuitPrompt/Card/Yes/Label"), "是");
  Open("MainMenu");
  EXPECT_EQ(TextOf("MainmenuScreen/OnClick_playbtn/Label"), "开始");
  EXPECT_EQ(TextOf("DailyRewardUI/dailyRewardPanel/Card/CollectReward/Label"), "领取");
  EXPECT_EQ(TextOf("StoreScreen/SideMenus/Themes/0/Swatch/Name"), "日出");
  // Every listed text was found.
  EXPECT_FALSE(log.Contains("for its Chinese wording"));

  // A later build without the setting keeps the stored choice.
  Settings::Set("app.chinese_build", "false");
  // The setting now says false while the flag is still 1, so a splash that wrote the setting back
  // unconditionally would return the tagline to English.
  Open("SplashScreen");
  EXPECT_EQ(TextOf("Tagline"), "找出不同之处");
}

TEST_F(LangChangerTest, OtherBuildsKeepEnglishAndOnlyTheSplashStoresTheChoice) {
  Open("SplashScreen");
  EXPECT_EQ(TextOf("Tagline"), "Spot the differences");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::IsChinese), 0);
  Open("MainMenu");
  EXPECT_EQ(TextOf("MainmenuScreen/OnClick_playbtn/Label"), "Play");

  // A changer marked Chinese on another screen does not store the choice.
  GameObject* go = GameObject::Create("Probe");
  auto* lang = go->AddComponent<LangChanger>();
  lang->IsChinese = true;
  Tick();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::IsChinese), 0);
}

// No splash is opened here: the flag is written by hand, which shows that these screens need the
// stored value alone.
TEST_F(LangChangerTest, TheOtherScreensFollowTheStoredChoice) {
  RegisterGameplayScreen();
  PlayerPrefs::SetInt(PrefKeys::IsChinese, 1);
  PlayerPrefs::SetInt(PrefKeys::ADS_DISCLAIMER, 1);
  LogCapture log;
  Open("CategorySelection");
  EXPECT_EQ(TextOf("CategoriesNewSelection/playbuttonAnime/Label"), "开始");
  Open("LevelSelection");
  EXPECT_EQ(TextOf("allCanvas/LoadingManager/loadingPanelUI/Card/Text"), "加载中……");
  Open("Gameplay");
  EXPECT_EQ(TextOf("allCanvas/GameWinText/Card/OnClickNextButton/Label"), "下一关");
  EXPECT_FALSE(log.Contains("for its Chinese wording"));
}

TEST_F(LangChangerTest, SwapsPairedObjectsAndTexts) {
  PlayerPrefs::SetInt(PrefKeys::IsChinese, 1);
  Open("MainMenu");
  GameObject* en = GameObject::Create("English");
  GameObject* zh = GameObject::Create("Chinese");
  zh->SetActive(false);
  Text* text = GameObject::Create("Label")->AddComponent<Text>();
  text->text = "Hello";
  {
    BuildScope scope;
    auto* lang = GameObject::Create("Lang")->AddComponent<LangChanger>();
    lang->EnglishGameobject = {en};
    lang->chineseGameobject = {zh};
    // Textcomp and chinese are matched by position, so entry 0 of one supplies the wording for
    // entry 0 of the other.
    lang->Textcomp = {text};
    lang->chinese = {"你好"};
  }
  // No Tick runs between the end of the build scope and these checks, so the swap has to be
  // complete once the scope closes.
  EXPECT_FALSE(en->activeSelf());
  EXPECT_TRUE(zh->activeSelf());
  EXPECT_EQ(text->text, "你好");
}

}  // namespace
}  // namespace shell_test
