#pragma once
// Category selection and the level grid, headless on a fake clock, driven through the input queue.
// The level screen is a stand-in here: these tests only need to see it open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "content/category_manager.h"
#include "content/select_level.h"
#include "content/selection_screen_entity.h"
#include "gameplay/unlock_level_popup.h"
#include "fixtures/screen_driver.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/device/device.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"
#include "platform/storage/prefs.h"
#include "platform/storage/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "scenes/category_selection_screen.h"
#include "scenes/level_selection_screen.h"
#include "scenes/main_menu_screen.h"
#include "state/coins_manager.h"
#include "state/pref_keys.h"
#include "state/sound_manager.h"

namespace selection_test {

inline constexpr double kFrame = ScreenDriver::kFrame;

class SelectionTest : public ::testing::Test, public ScreenDriver {
 public:
  using ScreenDriver::Run;  // not gtest's own Run

 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
    Paths::SetDataFolder(std::string(TWINPIX_BINARY_DIR) + "/test-data/selection");
    Resources::SetRoot(TWINPIX_ASSET_DIR);
    Audio::ClearPlayed();
    engine = std::make_unique<Engine>();
    Ui::Install();
    Screen::SetSize(1080, 1920);
    PlayerPrefs::SetInt(PrefKeys::Sound, 1);
    CategoryManager::currentCategory = "Anime";
    RegisterCategorySelectionScreen();
    RegisterLevelSelectionScreen();
    RegisterMainMenuScreen();
    SceneManager::Register("Gameplay", 4, [](Scene&) {});
    CreateKeepers();
  }

  void TearDown() override {
    Ui::Uninstall();
    engine.reset();
    InputQueue::Reset();
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
  }

  void CreateKeepers() {
    GameObject* sm = GameObject::Create("Sound_Manager");
    auto* fx = sm->AddComponent<AudioSource>();
    auto* s = sm->AddComponent<Sound_Manager>();
    s->EffectsSource = fx;
    s->buttonClick = Resources::LoadClip("sounds/click");
    s->avatar = Resources::LoadSprite("avatars/avatar_3");
    GameObject::Create("CoinsManager")->AddComponent<CoinsManager>();
    GameObject::Create("CategoryManager")->AddComponent<CategoryManager>();
  }

  static Vector2 ScreenOf(GameObject* go) {
    EventSystem::UpdateCanvases();
    return EventSystem::WorldToScreen(Vector3(go->transform().WorldRect().center()));
  }
  void TapAt(Vector2 screen) {
    InputQueue::MouseDown(screen);
    Tick();
    InputQueue::MouseUp(screen);
    Tick();
  }
  void Tap(GameObject* go) {
    ASSERT_NE(go, nullptr);
    TapAt(ScreenOf(go));
  }
  void Press(const std::string& path) {
    GameObject* go = Find(path);
    ASSERT_NE(go, nullptr) << path;
    ASSERT_TRUE(go->activeInHierarchy()) << path;
    Tap(go);
  }
  static std::string GridPath() { return "allCanvas/Scroll View/Viewport/All_parents"; }
  static std::string TilePath(int index) {
    return GridPath() + "/Row" + std::to_string(index / 4) + "/" + std::to_string(index);
  }
  // Scrolls the grid until the tile is inside the view, then taps it.
  void TapTile(int index) {
    ScrollTo(index);
    Press(TilePath(index));
  }
  void ScrollTo(int index) {
    auto* scroll = Find("allCanvas/Scroll View")->GetComponent<ScrollRect>();
    int rows = (PrefKeys::kLevelsPerCategory + 3) / 4;
    scroll->velocity = {};
    scroll->SetVerticalNormalizedPosition(1.f - static_cast<float>(index / 4) / static_cast<float>(rows - 1));
    Tick();
  }
  static SelectionScreenEntity* TileAt(int index) { return Select_Level::instance->allLevels.at(index); }

  static void SetState(const std::string& category, int level, int state) {
    PlayerPrefs::SetInt(PrefKeys::LvlSolved(category, level), state);
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace selection_test
