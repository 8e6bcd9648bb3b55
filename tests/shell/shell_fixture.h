#pragma once
// The app shell's screens, headless on a fake clock, with the long-lived objects of a real run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
#include "scenes/long_lived_objects.h"
#include "scenes/main_menu_screen.h"
#include "state/pref_keys.h"

namespace shell_test {

inline constexpr double kFrame = ScreenDriver::kFrame;

class ShellTest : public ::testing::Test, public ScreenDriver {
 public:
  using ScreenDriver::Run;  // not gtest's own Run

 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
    Settings::Set("device.url_opener", "");
    // The shell's own behaviour, not the backend's: the player is signed in on the device.
    Settings::Set("backend.enabled", "false");
    Settings::Set("ads.sim.load_delay_s", "0.1");
    Paths::SetDataFolder(std::string(TWINPIX_BINARY_DIR) + "/test-data/shell");
    Resources::SetRoot(TWINPIX_ASSET_DIR);
    Audio::ClearPlayed();
    Device::ClearRecords();
    Clock::TimePoint t;
    Clock::ParseIso8601("2026-12-22T12:00:00Z", t);
    Clock::Set(t);
    engine = std::make_unique<Engine>();
    Ui::Install();
    Screen::SetSize(1080, 1920);
    PlayerPrefs::SetInt(PrefKeys::Sound, 1);
    // The day's reward already claimed, so the panel stays out of tests about other things.
    PlayerPrefs::SetString(PrefKeys::LastRewardTime, "2026-12-22T11:00:00Z");
    PlayerPrefs::SetInt(PrefKeys::TutorialComplete, 1);
    SceneManager::SetFirstScreenHook(CreateLongLivedObjects);
    RegisterMainMenuScreen();
    RegisterCategorySelectionScreen();
    RegisterLevelSelectionScreen();
  }

  void TearDown() override {
    Ui::Uninstall();
    engine.reset();
    InputQueue::Reset();
    PlayerPrefs::Close();
    Settings::ResetToDefaults();
    Clock::UseSystemClock();
  }  static std::string TextOf(const std::string& path) {
    GameObject* go = Find(path);
    Text* t = go ? go->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no text at " + path + ">";
  }
  void Press(const std::string& path) {
    GameObject* go = Find(path);
    ASSERT_NE(go, nullptr) << path;
    ASSERT_TRUE(go->activeInHierarchy()) << path;
    EventSystem::UpdateCanvases();
    Vector2 at = EventSystem::WorldToScreen(Vector3(go->transform().WorldRect().center()));
    InputQueue::MouseDown(at);
    Tick();
    InputQueue::MouseUp(at);
    Tick();
  }
  void Back() {
    InputQueue::Key("Escape");
    Tick();
  }

  std::unique_ptr<Engine> engine;
};

}  // namespace shell_test
