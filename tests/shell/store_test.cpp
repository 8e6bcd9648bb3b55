// The store panel: hint count and the infinite sign, theme preview and apply, side sections, and
// the extras tabs.
#include "shell/mainmenu.h"
#include "shell/store.h"
#include "shell/store_manager.h"
#include "shell_fixture.h"
#include "state/color_setup.h"

namespace shell_test {
namespace {

class StoreTest : public ShellTest {
 protected:
  void OpenStore() {
    PlayerPrefs::SetInt(PrefKeys::PayoutsShown, 1);
    Open("MainMenu");
    Press("MainmenuScreen/OnClick_StoreScreen");
    Back();  // the name form of an unregistered record
    ASSERT_TRUE(Shown("StoreScreen"));
    ASSERT_FALSE(Shown("NamePopup"));
  }
  static Image* ImageAt(const std::string& path) {
    GameObject* go = Find(path);
    return go ? go->GetComponent<Image>() : nullptr;
  }
};

TEST_F(StoreTest, HintCountAboveFiveThousandShowsTheInfiniteSign) {
  for (int hints : {5000, 5001}) {
    SCOPED_TRACE(hints);
    PlayerPrefs::SetInt(PrefKeys::HintsCount, hints);
    PlayerPrefs::SetInt(PrefKeys::diamonds, 31);
    OpenStore();
    EXPECT_EQ(Shown("StoreScreen/Balances/Hints/HintsCounter"), hints <= 5000);
    EXPECT_EQ(Shown("StoreScreen/Balances/Hints/infiniteCounter"), hints > 5000);
    EXPECT_EQ(TextOf("StoreScreen/Balances/Hints/HintsCounter"), std::to_string(hints));
    EXPECT_EQ(TextOf("StoreScreen/Balances/Diamonds/DiamondCurrency"), "31");
  }
}

TEST_F(StoreTest, ApplyingThemeTwoRecoloursTheMenuAtOnceAndHoldsForTheNextScreen) {
  OpenStore();
  Color_Setup* theme = Color_Setup::instance.get();
  ASSERT_GE(theme->bg_sps.size(), 3u);
  Image* bg = ImageAt("Background");
  Image* gear = ImageAt("MainmenuScreen/TopBar/OnClick_SettingScreen");
  Image* storeButton = ImageAt("MainmenuScreen/OnClick_StoreScreen");
  ASSERT_EQ(bg->sprite, theme->bg_sps[0]);
  // The applied theme carries its check, and only it.
  EXPECT_TRUE(Shown("StoreScreen/SideMenus/Themes/0/Applied"));
  EXPECT_FALSE(Shown("StoreScreen/SideMenus/Themes/2/Applied"));

  Audio::ClearPlayed();
  Press("StoreScreen/SideMenus/Themes/2");
  EXPECT_EQ(Clicks(), 1);
  EXPECT_TRUE(Shown("StoreScreen/preview_popup"));
  EXPECT_TRUE(Shown("StoreScreen/preview_popup/Card/UnLock_UI"));
  EXPECT_FALSE(Shown("StoreScreen/SideMenus/Themes/MAsk_ThemePopup"));
  EXPECT_EQ(Store::instance->Selected_index, 2);
  EXPECT_EQ(Store::instance->PreviewImage->sprite, theme->bg_sps[2]);
  EXPECT_EQ(bg->sprite, theme->bg_sps[0]);  // a preview changes nothing yet

  Audio::ClearPlayed();
  Press("StoreScreen/preview_popup/Card/UnLock_UI/OnClickApplybutton");
  EXPECT_EQ(Clicks(), 2);  // apply, then close
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::Theme), 2);
  EXPECT_FALSE(Shown("StoreScreen/preview_popup"));
  EXPECT_TRUE(Shown("StoreScreen/SideMenus/Themes/MAsk_ThemePopup"));
  EXPECT_EQ(bg->sprite, theme->bg_sps[2]);
  EXPECT_TRUE(Shown("StoreScreen/SideMenus/Themes/2/Applied"));
  EXPECT_FALSE(Shown("StoreScreen/SideMenus/Themes/0/Applied"));
  EXPECT_EQ(storeButton->color, theme->Themes_colors[2]);
  EXPECT_EQ(ImageAt("StoreScreen/TopBar/OnClick_BackBtn")->color, theme->Themes_colors[2]);
  (void)gear;

  Open("CategorySelection");
  EXPECT_EQ(ImageAt("Background")->sprite, Color_Setup::instance->bg_sps[2]);
}

TEST_F(StoreTest, PreviewClosesWithoutApplyingAndABadThemeNameOpensNothing) {
  OpenStore();
  Press("StoreScreen/SideMenus/Themes/4");
  Back();
  EXPECT_FALSE(Shown("StoreScreen/preview_popup"));
  EXPECT_TRUE(Shown("StoreScreen/SideMenus/Themes/MAsk_ThemePopup"));
  EXPECT_FALSE(PlayerPrefs::HasKey(PrefKeys::Theme));

  LogCapture log;
  GameObject* stray = GameObject::Create("9");
  Store::instance->OnClick_SelectedTheme(stray);
  EXPECT_FALSE(Shown("StoreScreen/preview_popup"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "No theme preview for \"9\""));
}

TEST_F(StoreTest, SideSectionsAndExtrasTabsShowOneAtATime) {
  OpenStore();
  Press("StoreScreen/SideMenu/MainButtonsCalls1");
  EXPECT_FALSE(Shown("StoreScreen/SideMenus/Themes"));
  EXPECT_TRUE(Shown("StoreScreen/SideMenus/Extras"));

  StoreManager* tabs = Find("StoreScreen/SideMenus/Extras")->GetComponent<StoreManager>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->itemsImage->sprite, tabs->selectedItems);
  struct Tab {
    const char* button;
    const char* panel;
  };
  const Tab all[] = {{"livesImage", "livesPanel"}, {"levelsImage", "levelsPanel"}, {"itemsImage", "itemsPanel"}};
  for (const Tab& t : all) {
    SCOPED_TRACE(t.button);
    Press(std::string("StoreScreen/SideMenus/Extras/") + t.button);
    for (const Tab& o : all) {
      EXPECT_EQ(Shown(std::string("StoreScreen/SideMenus/Extras/") + o.panel), o.panel == t.panel) << o.panel;
      Image* img = ImageAt(std::string("StoreScreen/SideMenus/Extras/") + o.button);
      const bool selected = o.button == t.button;
      EXPECT_EQ(img->sprite, selected ? tabs->selectedItems : tabs->items) << o.button;
    }
  }
  Press("StoreScreen/SideMenu/MainButtonsCalls0");
  EXPECT_TRUE(Shown("StoreScreen/SideMenus/Themes"));
  EXPECT_FALSE(Shown("StoreScreen/SideMenus/Extras"));
}

}  // namespace
}  // namespace shell_test
