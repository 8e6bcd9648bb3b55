// The level grid: how it is built and laid out, and each tile's look from the stored states.
#include <map>

#include "fixtures/param_names.h"
#include "platform/render/text_raster.h"
#include "selection_fixture.h"

namespace selection_test {
namespace {

using Look = SelectionScreenEntity::Look;

TEST_F(SelectionTest, GridHasSixtyThreeRowsOfFourTilesNamedByIndex) {
  LogCapture log;
  Open("LevelSelection");
  ASSERT_EQ(ActiveScreen(), "LevelSelection");
  Select_Level* grid = Select_Level::instance.get();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->TotalCount, 250);
  ASSERT_EQ(grid->allLevels.size(), 250u);

  Transform* parents = grid->All_parents;
  ASSERT_EQ(parents->childCount(), 63);
  for (int r = 0; r < 63; ++r) {
    Transform* row = parents->GetChild(r);
    EXPECT_EQ(row->gameObject()->name(), "Row" + std::to_string(r));
    ASSERT_EQ(row->childCount(), r < 62 ? 4 : 2) << r;
    for (int k = 0; k < row->childCount(); ++k) {
      const int index = r * 4 + k;
      GameObject* tile = row->GetChild(k)->gameObject();
      EXPECT_EQ(tile->name(), std::to_string(index));
      EXPECT_EQ(grid->allLevels[index], tile->GetComponent<SelectionScreenEntity>());
      EXPECT_EQ(grid->allLevels[index]->currentLevel, index);
      EXPECT_EQ(grid->allLevels[index]->lvlText->text, std::to_string(index + 1));
    }
  }

  // Laid out top to bottom, left to right, every tile inside the screen's width and no two
  // overlapping; the content reaches below the last row so the view can scroll to it.
  EventSystem::UpdateCanvases();
  Rect first = grid->allLevels[0]->transform().WorldRect();
  Rect second = grid->allLevels[1]->transform().WorldRect();
  Rect below = grid->allLevels[4]->transform().WorldRect();
  Rect last = grid->allLevels[249]->transform().WorldRect();
  EXPECT_GT(second.x, first.x + first.width - 1);
  EXPECT_LT(below.y + below.height, first.y + 1);
  EXPECT_LT(last.y, below.y);
  Rect content = parents->WorldRect();
  EXPECT_LE(content.y, last.y);
  for (int k = 0; k < 4; ++k) {
    Vector2 left = EventSystem::WorldToScreen(Vector3(Vector2{grid->allLevels[k]->transform().WorldRect().x, 0}));
    Vector2 right = EventSystem::WorldToScreen(
        Vector3(Vector2{grid->allLevels[k]->transform().WorldRect().x + first.width, 0}));
    EXPECT_GE(left.x, 0) << k;
    EXPECT_LE(right.x, Screen::width()) << k;
  }
  EXPECT_EQ(log.Count("couldn't"), 0);
}

struct GridCase {
  const char* name;
  std::map<int, int> states;  // level index -> stored state, in the grid's category
  std::map<int, Look> looks;  // expected looks (every other tile checked against the fresh rule)
  std::map<int, bool> free;   // expected isFree where it matters
};

class GridStates : public SelectionTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridStates, TilesShowTheLookOfTheirStoredState) {
  const GridCase& c = GetParam();
  for (const auto& [level, state] : c.states) SetState("Lifestyle", level, state);
  // The other category's states never leak into this grid.
  for (int i = 0; i < 250; ++i) SetState("Anime", i, 2);
  CategoryManager::currentCategory = "Lifestyle";
  Open("LevelSelection");
  ASSERT_NE(Select_Level::instance.get(), nullptr);
  EXPECT_EQ(Select_Level::instance->currentCategory, "Lifestyle");
  for (int i = 0; i < 250; ++i) {
    SelectionScreenEntity* tile = TileAt(i);
    auto it = c.looks.find(i);
    Look want = it != c.looks.end() ? it->second : (i < 4 ? Look::Unlocked : Look::Locked);
    EXPECT_EQ(tile->look(), want) << c.name << ": tile index " << i;
    const SpritePtr& picture = want == Look::Solved     ? tile->solvedImage
                               : want == Look::Unlocked ? tile->unlockedImage
                                                        : tile->lockedImage;
    EXPECT_EQ(tile->thisimage->sprite, picture) << c.name << ": tile index " << i;
  }
  for (const auto& [level, isFree] : c.free) EXPECT_EQ(TileAt(level)->isFree, isFree) << c.name << " " << level;
}

const GridCase kGridCases[] = {
    {"fresh install", {}, {}, {{0, true}, {3, true}, {4, false}}},
    {"index 9 solved opens index 10", {{9, 2}}, {{9, Look::Solved}, {10, Look::Unlocked}}, {{10, false}}},
    {"state 1 with a solved predecessor", {{19, 2}, {20, 1}}, {{19, Look::Solved}, {20, Look::Unlocked}}, {}},
    {"state 1 with an unsolved predecessor", {{30, 1}}, {{30, Look::Unlocked}}, {}},
    {"solved free tiles", {{0, 2}, {3, 2}}, {{0, Look::Solved}, {3, Look::Solved}, {4, Look::Unlocked}},
     {{0, false}, {1, true}, {3, false}}},
    {"index 0 has no predecessor", {{0, 2}}, {{0, Look::Solved}}, {{0, false}, {1, true}}},
    {"a chain of wins", {{4, 2}, {5, 2}, {6, 2}}, {{4, Look::Solved}, {5, Look::Solved}, {6, Look::Solved}, {7, Look::Unlocked}}, {}},
    {"the last level", {{248, 2}}, {{248, Look::Solved}, {249, Look::Unlocked}}, {}},
};
INSTANTIATE_TEST_SUITE_P(Stored, GridStates, ::testing::ValuesIn(kGridCases), param_names::ByName());

// The corner badge and the number are laid out apart: the number is drawn inside its own rectangle
// (shrunk to fit when it must), so rectangles that never meet mean a badge that never covers it.
TEST_F(SelectionTest, TileBadgeNeverCoversTheNumber) {
  for (int i = 0; i < 250; ++i) SetState("Anime", i, i < 150 || i == 248 ? 2 : 0);
  Open("LevelSelection");
  EventSystem::UpdateCanvases();
  struct Case {
    int index;
    Look look;
  };
  // One, two and three digits, solved and locked, the widest numbers of each.
  const Case cases[] = {{0, Look::Solved},   {8, Look::Solved},    {98, Look::Solved}, {99, Look::Solved},
                        {149, Look::Solved}, {150, Look::Unlocked}, {151, Look::Locked}, {247, Look::Locked},
                        {248, Look::Solved}, {249, Look::Unlocked}};
  for (const Case& c : cases) {
    SelectionScreenEntity* tile = TileAt(c.index);
    ASSERT_EQ(tile->look(), c.look) << c.index;
    ASSERT_NE(tile->badge, nullptr);
    const std::string number = std::to_string(c.index + 1);
    EXPECT_EQ(tile->lvlText->text, number);
    const bool badged = c.look != Look::Unlocked;
    EXPECT_EQ(tile->badge->gameObject()->activeInHierarchy(), badged) << number;
    if (badged) {
      EXPECT_EQ(tile->badge->sprite, c.look == Look::Solved ? tile->solvedBadge : tile->lockedBadge) << number;
    }

    Rect tileRect = tile->transform().WorldRect();
    Rect text = tile->lvlText->transform().WorldRect();
    Rect badge = tile->badge->transform().WorldRect();
    Rect both = Rect::Intersect(text, badge);
    EXPECT_EQ(both.width * both.height, 0.f) << number << " under its badge";
    EXPECT_EQ(Rect::Intersect(text, tileRect), text) << number << " inside its tile";
    // The badge sits on the tile's top-right corner.
    const Vector2 corner{tileRect.xMax() - tileRect.width / 100, tileRect.yMax() - tileRect.height / 100};
    EXPECT_TRUE(badge.Contains(corner)) << number;

    // Three digits keep the full size: the number is not shrunk to dodge the badge.
    const Rect local = tile->lvlText->transform().rect();
    TextRaster::Size size = TextRaster::Measure(number, tile->lvlText->fontSize, true, int(local.width));
    ASSERT_GT(size.width, 0) << "no fonts";
    EXPECT_LE(size.width, local.width) << number;
    EXPECT_LE(size.height, local.height) << number;
    EXPECT_EQ(size.lines, 1) << number;
  }
  // The badge takes no taps: a tap on it reaches the tile under it.
  ScrollTo(151);
  Tap(TileAt(151)->badge->gameObject());
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel, -1), 151);
  EXPECT_TRUE(Shown("allCanvas/UnlockLevelPopup/popup"));
}

TEST_F(SelectionTest, ScreenStartShowsDiamondsAvatarAndClearsPreview) {
  PlayerPrefs::SetInt(PrefKeys::diamonds, 70);
  PlayerPrefs::SetInt(PrefKeys::PreviewOnly, 1);
  Open("LevelSelection");
  Select_Level* grid = Select_Level::instance.get();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::PreviewOnly), 0);
  EXPECT_EQ(grid->DiamondCurrency->text, "70");
  ASSERT_FALSE(grid->Display_Avatrs.empty());
  for (Image* img : grid->Display_Avatrs) EXPECT_EQ(img->sprite, Sound_Manager::instance->avatar);
  // Nothing modal is up when the grid opens.
  for (const char* panel : {"allCanvas/ProgressPopup", "allCanvas/UnlockLevelPopup/popup",
                            "allCanvas/UnlockLevelPopup/showGetCoins", "allCanvas/UnlockLevelPopup/coinRewardAfterAd",
                            "allCanvas/LoadingManager/loadingPanelUI", "allCanvas/profileScreen"})
    EXPECT_FALSE(Shown(panel)) << panel;
}

// Dragging the grid scrolls it; the drag is not a tap on the tile it started on.
TEST_F(SelectionTest, DraggingScrollsTheGridWithoutSelectingATile) {
  Open("LevelSelection");
  Transform* content = Select_Level::instance->All_parents;
  const float before = content->anchoredPosition().y;
  Vector2 from = ScreenOf(TileAt(20)->gameObject());
  InputQueue::MouseDown(from);
  Tick();
  for (int i = 1; i <= 10; ++i) {
    InputQueue::MouseMove({from.x, from.y + i * 60.f});
    Tick();
  }
  InputQueue::MouseUp({from.x, from.y + 600.f});
  Tick();
  Run(1.0);
  EXPECT_GT(content->anchoredPosition().y, before + 300);
  EXPECT_FALSE(PlayerPrefs::HasKey(PrefKeys::selectedLevel));
  EXPECT_FALSE(Shown("allCanvas/UnlockLevelPopup/popup"));

  // The wheel scrolls too, and the view stops at the end of the grid.
  const Vector2 middle{Screen::width() / 2.f, Screen::height() / 2.f};
  for (int i = 0; i < 100; ++i) {
    InputQueue::MouseMove(middle);
    InputQueue::Wheel(-3);
    Tick();
  }
  Run(1.0);
  auto* scroll = Find("allCanvas/Scroll View")->GetComponent<ScrollRect>();
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.f, 0.01f);
  EventSystem::UpdateCanvases();
  Rect view = Find("allCanvas/Scroll View/Viewport")->transform().WorldRect();
  Rect last = TileAt(249)->transform().WorldRect();
  EXPECT_GE(last.y, view.y - 1);
}

struct TabletCase {
  const char* model;
  bool tablet;
};
class TabletRule : public SelectionTest, public ::testing::WithParamInterface<TabletCase> {};

TEST_P(TabletRule, BothScreensMatchWidthAndHeightOnTablets) {
  Settings::Set("device.model", GetParam().model);
  for (const char* screen : {"CategorySelection", "LevelSelection"}) {
    LogCapture log;
    Open(screen);
    ASSERT_NE(Root(), nullptr) << screen;
    auto* scaler = Root()->GetComponent<CanvasScaler>();
    ASSERT_NE(scaler, nullptr) << screen;
    EXPECT_EQ(log.Has(LogLevel::Info, "ipad"), GetParam().tablet) << screen;
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, GetParam().tablet ? 0.6f : 0.f) << screen;
  }
}
INSTANTIATE_TEST_SUITE_P(Models, TabletRule,
                         ::testing::Values(TabletCase{"iPad13,1", true}, TabletCase{"SM-F916B", true},
                                           TabletCase{"Galaxy Fold2", true}, TabletCase{"Pixel 7", false},
                                           TabletCase{"MyiPad", false}),
                         [](const ::testing::TestParamInfo<TabletCase>& info) {
                           return param_names::Clean(info.param.model);
                         });

}  // namespace
}  // namespace selection_test
