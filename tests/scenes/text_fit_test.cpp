// Every text of every screen and panel stays inside its box, in English and Chinese, on a phone
// and on a tablet: each screen is built headless and every text under it (shown or not) is laid
// out the way the renderer lays it out, and its measured block compared with its rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/param_names.h"
#include "fixtures/screen_driver.h"
#include "platform/ads/simulated_ad_network.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/device/device.h"
#include "platform/render/draw_context.h"
#include "platform/render/font_cache.h"
#include "platform/render/text_raster.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "scenes/screens.h"
#include "state/pref_keys.h"

namespace {

struct Case {
  const char* name;
  int width, height;
  const char* model;
  bool chinese;
  int textSize = 100;  // the player's text size, percent
};

const Case kCases[] = {
    {"PhoneEnglish", 1080, 1920, "Desktop", false},
    {"PhoneChinese", 1080, 1920, "Desktop", true},
    {"TabletEnglish", 1536, 2048, "iPad13,4", false},
    {"TabletChinese", 1536, 2048, "iPad13,4", true},
    // The largest text size grows every text, each fitting back into its box.
    {"PhoneEnglishLargeText", 1080, 1920, "Desktop", false, 150},
    {"PhoneChineseLargeText", 1080, 1920, "Desktop", true, 150},
    {"TabletEnglishLargeText", 1536, 2048, "iPad13,4", false, 150},
    {"TabletChineseLargeText", 1536, 2048, "iPad13,4", true, 150},
};

class TextFitTest : public ::testing::TestWithParam<Case>, public ScreenDriver {
 public:
  using ScreenDriver::Run;

 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
    Settings::Set("device.url_opener", "");
    Settings::Set("backend.enabled", "false");
    Settings::Set("ads.sim.load_delay_s", "0.1");
    Settings::Set("device.model", GetParam().model);
    Paths::SetDataFolder(std::string(TWINPIX_BINARY_DIR) + "/test-data/text-fit");
    Resources::SetRoot(TWINPIX_ASSET_DIR);
    Audio::ClearPlayed();
    Device::ClearRecords();
    Clock::TimePoint t;
    Clock::ParseIso8601("2026-12-22T12:00:00Z", t);
    Clock::Set(t);
    engine_ = std::make_unique<Engine>();
    Ui::Install();
    Screen::SetSize(GetParam().width, GetParam().height);
    // A first visit: the daily reward and the welcome are built and shown.
    PlayerPrefs::SetInt(PrefKeys::IsChinese, GetParam().chinese ? 1 : 0);
    PlayerPrefs::SetInt(PrefKeys::TextSize, GetParam().textSize);
    SceneManager::ClearRegistry();
    RegisterScreens();
  }

  void TearDown() override {
    Text::sizeScale = 1;
    SimulatedAdNetwork::Abort();
    Ui::Uninstall();
    SceneManager::ClearRegistry();
    engine_.reset();
    InputQueue::Reset();
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
    Clock::UseSystemClock();
  }

  // The button a text labels: the nearest one above it.
  static Button* LabelledButton(Text* t) {
    for (GameObject* o = t->gameObject(); o; o = o->parentObject())
      if (auto* b = o->GetComponent<Button>()) return b;
    return nullptr;
  }
  static bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.xMax() - 0.5f && b.x < a.xMax() - 0.5f && a.y < b.yMax() - 0.5f && b.y < a.yMax() - 0.5f;
  }
  static Rect ScreenRect(const Transform& tr) {
    Vector2 a, b;
    tr.GetWorldCorners(a, b);
    Vector2 p = EventSystem::WorldToScreen(Vector3(a.x, a.y, 0)), q = EventSystem::WorldToScreen(Vector3(b.x, b.y, 0));
    return Rect(std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y));
  }

  // Every text below every loaded root, shown or hidden, that leaves its rectangle or breaks a
  // word; every text on a button without the label fit (one line while it can); every label
  // closer than kMargin to its button's sides; every text that runs into a button beside it.
  void CollectSpills(const std::string& where) {
    EventSystem::UpdateCanvases();
    std::vector<Button*> buttons;
    std::vector<Text*> texts;
    for (const auto& scene : SceneManager::LoadedScenes())
      for (GameObject* root : scene->GetRootGameObjects()) {
        for (Button* b : root->GetComponentsInChildren<Button>(true)) buttons.push_back(b);
        for (Text* t : root->GetComponentsInChildren<Text>(true)) texts.push_back(t);
      }
    for (Text* t : texts) {
      if (t->text.empty() || t->destroyPending()) continue;
      DrawContext::TextPlacement p = DrawContext::PlaceText(*t);
      ++checked_;
      auto report = [&](const std::string& what) {
        std::ostringstream s;
        s << where << ": " << t->gameObject()->Path() << " \"" << t->text << "\" (" << p.width << "x" << p.height
          << " at " << p.pixelSize << " px in a box of " << p.box.width << "x" << p.box.height << ") " << what;
        spills_.push_back(s.str());
      };
      if (p.width > p.box.width + 0.5f || p.height > p.box.height + 0.5f) report("leaves its box");
      if (p.splitWord) report("breaks a word");
      Button* own = LabelledButton(t);
      if (own && p.width > 0) {
        if (!t->bestFit || !t->oneLineFirst) report("is a button label without the label fit");
      }
      // The label itself (not a badge on the button) keeps clear of the button's edges.
      if (own && p.width > 0 && t->gameObject()->parentObject() == own->gameObject()) {
        Rect b = ScreenRect(own->transform());
        // kMargin, or a tenth of a small button's width (a level tile's three digits).
        float unit = p.box.width / std::max(1.f, t->transform().rect().width);
        // Less a pixel: the block lands on whole pixels.
        float margin = std::min(kMargin * unit, b.width * 0.1f) - 1;
        if (p.block.x < b.x + margin || p.block.xMax() > b.xMax() - margin || p.block.y < b.y ||
            p.block.yMax() > b.yMax())
          report("comes too close to its button's edge");
      }
      // Its neighbours: the buttons beside the text (or beside the button it labels).
      GameObject* self = own ? own->gameObject() : t->gameObject();
      for (Button* other : buttons) {
        if (other == own || other->destroyPending() || p.width <= 0) continue;
        // Two buttons in one place, one shown at a time, are not neighbours.
        if (other->gameObject()->parentObject() != self->parentObject() ||
            other->gameObject()->activeSelf() != self->activeSelf())
          continue;
        if (Overlap(p.block, ScreenRect(other->transform())))
          report("runs into the button " + other->gameObject()->Path());
      }
    }
  }

  static constexpr float kMargin = 28;  // reference units between a label and its button's edge

  std::unique_ptr<Engine> engine_;
  std::vector<std::string> spills_;
  int checked_ = 0;
};

TEST_P(TextFitTest, EveryTextOfEveryScreenAndPanelStaysInItsBox) {
  if (FontCache::PrimaryFile(false).empty() || FontCache::FallbackFile().empty())
    GTEST_SKIP() << "the game's fonts are not installed";
  for (const char* screen : {"SplashScreen", "MainMenu", "CategorySelection", "LevelSelection", "Gameplay"}) {
    SceneManager::LoadScene(screen);
    Run(0.3);
    ASSERT_EQ(ActiveScreen(), screen);
    ASSERT_FLOAT_EQ(Text::sizeScale, GetParam().textSize / 100.f);
    CollectSpills(screen);
  }
  // The simulated ad over the level, counting down and at its end.
  SimulatedAdNetwork::ShowHooks hooks;
  hooks.rewarded = true;
  std::string error;
  ASSERT_TRUE(SimulatedAdNetwork::Show(std::move(hooks), error)) << error;
  Run(0.2);
  CollectSpills("rewarded ad");
  Run(Settings::GetDouble("ads.sim.ad_length_s") + 0.5);
  CollectSpills("rewarded ad, at its end");

  EXPECT_GT(checked_, 200);
  std::string all;
  for (const std::string& s : spills_) all += s + "\n";
  EXPECT_TRUE(spills_.empty()) << spills_.size() << " texts leave their boxes:\n" << all;
}

// A player's name is outside text of any length: in a leaderboard row and a winner's card it keeps
// to one line, shrinking first and then cut short with an ellipsis.
TEST_P(TextFitTest, LongPlayerNamesKeepToOneLineInLeaderboardRowsAndWinnerCards) {
  if (FontCache::PrimaryFile(false).empty() || FontCache::FallbackFile().empty())
    GTEST_SKIP() << "the game's fonts are not installed";
  SceneManager::LoadScene("MainMenu");
  Run(0.3);
  ASSERT_EQ(ActiveScreen(), "MainMenu");
  std::vector<Text*> names;
  for (const auto& scene : SceneManager::LoadedScenes())
    for (GameObject* root : scene->GetRootGameObjects())
      for (Text* t : root->GetComponentsInChildren<Text>(true))
        if (t->gameObject()->name() == "TxtUserName" && t->gameObject()->Path().find("LeaderboardPanel") != std::string::npos)
          names.push_back(t);
  ASSERT_GE(names.size(), 10u + 3u);
  EventSystem::UpdateCanvases();
  const std::string kEllipsis = "\u2026";
  for (const char* name : {"<img src=x onerror=alert(1)>", "Maximiliana Wolkenstein-Brandt X",
                           "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "超长的玩家名字超长的玩家名字超长的玩家名字"})
    for (Text* t : names) {
      SCOPED_TRACE(t->gameObject()->Path() + " " + name);
      t->text = name;
      DrawContext::TextPlacement p = DrawContext::PlaceText(*t);
      const std::string& drawn = p.shown.empty() ? t->text : p.shown;
      EXPECT_EQ(TextRaster::Measure(drawn, p.pixelSize, t->bold, p.wrap).lines, 1) << drawn;
      EXPECT_LE(p.width, p.box.width + 0.5f);
      EXPECT_LE(p.height, p.box.height + 0.5f);
      if (!p.shown.empty()) {
        ASSERT_GE(p.shown.size(), kEllipsis.size() + 1);
        EXPECT_EQ(p.shown.substr(p.shown.size() - kEllipsis.size()), kEllipsis);
        std::string kept = p.shown.substr(0, p.shown.size() - kEllipsis.size());
        EXPECT_EQ(std::string(name).substr(0, kept.size()), kept);
      }
    }
  // A short name is drawn whole, at its full size.
  names[0]->text = "Ann";
  DrawContext::TextPlacement p = DrawContext::PlaceText(*names[0]);
  EXPECT_TRUE(p.shown.empty());
  // The widest name cannot fit whole even at the smallest size: it is the ellipsis case.
  names[0]->text = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  EXPECT_FALSE(DrawContext::PlaceText(*names[0]).shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextFitTest, ::testing::ValuesIn(kCases), param_names::ByName{});

}  // namespace
