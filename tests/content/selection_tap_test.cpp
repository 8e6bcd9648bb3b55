// Taps on the level grid's tiles and buttons: what opens, what is stored, what is asked for.
#include <chrono>
#include <thread>

#include "content/image_downloader.h"
#include "fixtures/param_names.h"
#include "platform/media/image_codec.h"
#include "selection_fixture.h"

namespace selection_test {
namespace {

// Where the tap leads.
enum class Outcome { Plays, ProgressPopup, UnlockPopup };

struct TapCase {
  const char* name;
  std::map<int, int> states;
  int tap;
  Outcome outcome;
};

class TileTap : public SelectionTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TileTap, OpensWhatTheTileStandsFor) {
  const TapCase& c = GetParam();
  for (const auto& [level, state] : c.states) SetState("Anime", level, state);
  Open("LevelSelection");
  Audio::ClearPlayed();
  TapTile(c.tap);

  // Every tap selects its level at once, whatever it leads to.
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel, -1), c.tap) << c.name;
  EXPECT_EQ(Select_Level::instance->selectedlevel, c.tap) << c.name;
  EXPECT_EQ(Clicks(), 1) << c.name;
  EXPECT_EQ(Shown("allCanvas/LoadingManager/loadingPanelUI"), c.outcome == Outcome::Plays) << c.name;
  EXPECT_EQ(Shown("allCanvas/ProgressPopup"), c.outcome == Outcome::ProgressPopup) << c.name;
  EXPECT_EQ(Shown("allCanvas/UnlockLevelPopup/popup"), c.outcome == Outcome::UnlockPopup) << c.name;
  if (c.outcome == Outcome::UnlockPopup) {
    EXPECT_EQ(UnlockLevelPopup::Instance->currentLevel, c.tap);
    EXPECT_EQ(UnlockLevelPopup::Instance->levelText->text, std::to_string(c.tap + 1));
  }

  // The level screen follows a second after a playable tap, and only then.
  Run(0.9);
  EXPECT_EQ(ActiveScreen(), "LevelSelection") << c.name;
  Run(0.2);
  EXPECT_EQ(ActiveScreen(), c.outcome == Outcome::Plays ? "Gameplay" : "LevelSelection") << c.name;
  // A tap never writes a level state.
  for (int i = 0; i < 250; ++i) {
    auto it = c.states.find(i);
    EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved("Anime", i), 0), it == c.states.end() ? 0 : it->second) << i;
  }
}

const TapCase kTapCases[] = {
    {"free unsolved", {}, 2, Outcome::Plays},
    {"open by a solved predecessor", {{9, 2}}, 10, Outcome::Plays},
    {"solved free", {{1, 2}}, 1, Outcome::ProgressPopup},
    {"solved and open", {{5, 2}, {6, 2}}, 6, Outcome::ProgressPopup},
    {"solved with an unsolved predecessor", {{40, 2}}, 40, Outcome::ProgressPopup},
    {"state 1 with an unsolved predecessor", {{30, 1}}, 30, Outcome::Plays},
    {"state 1 with a solved predecessor", {{19, 2}, {20, 1}}, 20, Outcome::Plays},
    {"locked", {}, 4, Outcome::UnlockPopup},
    {"locked at the end", {{100, 2}}, 249, Outcome::UnlockPopup},
};
INSTANTIATE_TEST_SUITE_P(Tiles, TileTap, ::testing::ValuesIn(kTapCases), param_names::ByName());

// The picture requests of a tap are not awaited: both are asked for at once, their answers are
// only logged, and the level screen opens after a second either way.
TEST_F(SelectionTest, PlayableTapAsksForBothPicturesWithoutWaiting) {
  const std::string folder = Paths::DataFolder();
  for (const char* type : {"Original", "Copy"}) {
    ImageData img;
    img.width = img.height = 8;
    img.rgba.assign(8 * 8 * 4, 200);
    Paths::CreateDirectory(Paths::Combine(folder, "Anime", type));
    std::vector<uint8_t> png = EncodePng(img);
    Paths::WriteAllBytesAtomic(Paths::Combine(folder, "Anime", type, "7.jpg"), png);
  }
  Paths::DeleteFile(Paths::Combine(folder, "Anime", "Copy", "8.jpg"));
  Settings::Set("content.base_url", "file://" + Paths::Combine(folder, "no-such-content") + "/");
  GameObject::Create("ImageDownloader")->AddComponent<ImageDownloader>();
  SetState("Anime", 6, 2);
  SetState("Anime", 7, 2);
  Tick();

  {
    LogCapture log;
    Open("LevelSelection");
    TapTile(8);  // open, nothing stored for it: both requests fail
    Run(1.1);
    EXPECT_EQ(ActiveScreen(), "Gameplay");
    // The failures come back from the transfer thread: give a loaded machine real time for them.
    for (int i = 0; i < 500 && log.Count("Image can't be downloaded ") < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Tick();
    }
    EXPECT_EQ(log.Count("Image can't be downloaded "), 2);
    EXPECT_EQ(log.Count("image downloaded"), 0);
  }

  SetState("Anime", 7, 0);
  {
    LogCapture log;
    Open("LevelSelection");
    TapTile(7);  // open, both pictures stored
    EXPECT_EQ(log.Count("image downloaded"), 2);
    Run(1.1);
    EXPECT_EQ(ActiveScreen(), "Gameplay");
  }
}

TEST_F(SelectionTest, ProgressPopupResetPreviewAndClose) {
  SetState("Anime", 2, 2);
  PlayerPrefs::SetString(PrefKeys::LvlProgress("Anime", 2), "2^5^0^1^2^3^4");

  Open("LevelSelection");
  TapTile(2);
  ASSERT_TRUE(Shown("allCanvas/ProgressPopup"));
  Press("allCanvas/ProgressPopup/Card/OnClickCloseProgressPopup");
  EXPECT_FALSE(Shown("allCanvas/ProgressPopup"));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::PreviewOnly, -1), 0);
  Tick();
  EXPECT_EQ(ActiveScreen(), "LevelSelection");

  TapTile(2);
  Press("allCanvas/ProgressPopup/Card/OnClickPreviewProgress");
  Tick();
  EXPECT_EQ(ActiveScreen(), "Gameplay");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::PreviewOnly), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel), 2);
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 2)), "2^5^0^1^2^3^4");

  Open("LevelSelection");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::PreviewOnly), 0);
  TapTile(2);
  Press("allCanvas/ProgressPopup/Card/OnClickResetProgress");
  Tick();
  EXPECT_EQ(ActiveScreen(), "Gameplay");
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::PreviewOnly), 0);
  EXPECT_EQ(PlayerPrefs::GetString(PrefKeys::LvlProgress("Anime", 2)), "2");
  // Resetting the finds keeps the level solved.
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::LvlSolved("Anime", 2)), 2);
}

TEST_F(SelectionTest, LoadingPanelCoversTheGridUntilTheLevelOpens) {
  Open("LevelSelection");
  TapTile(0);
  ASSERT_TRUE(Shown("allCanvas/LoadingManager/loadingPanelUI"));
  // A second tap meanwhile lands on the panel, not on another tile.
  TapAt(ScreenOf(TileAt(1)->gameObject()));
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::selectedLevel), 0);
  Run(1.0);
  EXPECT_EQ(ActiveScreen(), "Gameplay");
}

TEST_F(SelectionTest, TopBarButtonsLeadBackAndHome) {
  LogCapture log;
  Open("LevelSelection");
  Press("allCanvas/TopBar/OnClick_BACKbtn");
  Tick();
  EXPECT_EQ(ActiveScreen(), "CategorySelection");

  Open("LevelSelection");
  Press("allCanvas/TopBar/OnClick_playbtn");
  Run(0.2);
  EXPECT_EQ(ActiveScreen(), "MainMenu");

  Open("LevelSelection");
  Press("allCanvas/TopBar/OpenProfileScreem");
  EXPECT_TRUE(Shown("allCanvas/profileScreen"));
  EXPECT_EQ(ActiveScreen(), "LevelSelection");
  EXPECT_EQ(log.Count("couldn't"), 0);
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace selection_test
