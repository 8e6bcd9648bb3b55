// Category selection: the two tabs, the play buttons, and a choice that lasts for the run.
#include "content/categories_new_selection.h"
#include "content/category_selection.h"
#include "selection_fixture.h"

namespace selection_test {
namespace {

const char* kChooser = "CategoriesNewSelection";

void ExpectTab(bool first) {
  auto* chooser = FindObjectOfType<CategoriesNewSelection>();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->categoryImage_1->sprite, first ? chooser->cartoonsSelected : chooser->cartoonsUnselected);
  EXPECT_EQ(chooser->categoryImage_2->sprite, first ? chooser->fantasyUnselected : chooser->fantasySelected);
  EXPECT_EQ(chooser->cartoonsPanel->activeSelf(), first);
  EXPECT_EQ(chooser->fantasyPanel->activeSelf(), !first);
  EXPECT_EQ(chooser->playbuttonAnime->gameObject()->activeSelf(), first);
  EXPECT_EQ(chooser->playbuttonlifestyle->gameObject()->activeSelf(), !first);
}

TEST_F(SelectionTest, TabsSwitchLooksPanelsAndPlayButtons) {
  Open("CategorySelection");
  ExpectTab(true);
  Audio::ClearPlayed();
  Press(std::string(kChooser) + "/categoryImage_2");
  ExpectTab(false);
  EXPECT_EQ(Clicks(), 1);
  Press(std::string(kChooser) + "/categoryImage_1");
  ExpectTab(true);
  Press(std::string(kChooser) + "/categoryImage_2");
  ExpectTab(false);
  // The screen opens on the first tab each time, whichever was shown last.
  Open("CategorySelection");
  ExpectTab(true);
}

TEST_F(SelectionTest, PlayButtonsChooseTheirCategoryForTheRun) {
  EXPECT_EQ(CategoryManager::currentCategory, "Anime");
  Open("CategorySelection");
  Press(std::string(kChooser) + "/categoryImage_2");
  Audio::ClearPlayed();
  Press(std::string(kChooser) + "/playbuttonlifestyle");
  EXPECT_EQ(Clicks(), 1);
  Tick();
  ASSERT_EQ(ActiveScreen(), "LevelSelection");
  EXPECT_EQ(CategoryManager::currentCategory, "Lifestyle");
  EXPECT_EQ(Select_Level::instance->currentCategory, "Lifestyle");

  // Level, grid, main menu, grid again: the choice holds until another one is made.
  TapTile(0);
  Run(1.1);
  ASSERT_EQ(ActiveScreen(), "Gameplay");
  Open("LevelSelection");
  EXPECT_EQ(Select_Level::instance->currentCategory, "Lifestyle");
  Press("allCanvas/TopBar/OnClick_playbtn");
  Run(0.2);
  ASSERT_EQ(ActiveScreen(), "MainMenu");
  Open("LevelSelection");
  EXPECT_EQ(Select_Level::instance->currentCategory, "Lifestyle");

  Open("CategorySelection");
  Press(std::string(kChooser) + "/playbuttonAnime");
  Tick();
  ASSERT_EQ(ActiveScreen(), "LevelSelection");
  EXPECT_EQ(CategoryManager::currentCategory, "Anime");
}

TEST_F(SelectionTest, CategoryScreenShowsBalanceAvatarProfileAndHome) {
  LogCapture log;
  PlayerPrefs::SetInt(PrefKeys::diamonds, 120);
  Open("CategorySelection");
  CategorySelection* screen = CategorySelection::instance.get();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->DiamondCurrency->text, "120");
  ASSERT_FALSE(screen->Display_Avatrs.empty());
  for (Image* img : screen->Display_Avatrs) EXPECT_EQ(img->sprite, Sound_Manager::instance->avatar);
  // The profile panel asks the screen to show a new avatar.
  SpritePtr other = Resources::LoadSprite("avatars/avatar_5");
  screen->ChangeAvatar(other);
  for (Image* img : screen->Display_Avatrs) EXPECT_EQ(img->sprite, other);

  // The button opens the profile panel, quietly.
  Press("TopBar/OpenProfileScreen");
  EXPECT_TRUE(Shown("profileScreen"));
  EXPECT_EQ(ActiveScreen(), "CategorySelection");

  Open("CategorySelection");
  Audio::ClearPlayed();
  Press("TopBar/OnClickHomebtn");
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(ActiveScreen(), "MainMenu");
  Run(0.2);
  EXPECT_EQ(ActiveScreen(), "MainMenu");
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

// The third win asks for the main menu by its build index.
TEST_F(SelectionTest, MainMenuAnswersByIndex) {
  Open("LevelSelection");
  SceneManager::LoadScene(1);
  Run(0.2);
  EXPECT_EQ(ActiveScreen(), "MainMenu");
}

}  // namespace
}  // namespace selection_test
