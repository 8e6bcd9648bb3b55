// Sound manager first-start defaults, the settings switches and the colour theme.
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/resources/resources.h"
#include "platform/storage/prefs.h"
#include "platform/ui/ui.h"
#include "state/color_setup.h"
#include "state/pref_keys.h"
#include "state/setting_screen.h"
#include "state/sound_manager.h"

namespace {

struct StateTest : ::testing::Test {
  std::unique_ptr<Engine> engine;
  Sound_Manager* sm = nullptr;

  void SetUp() override {
    PlayerPrefs::Close();
    Resources::SetRoot(TWINPIX_ASSET_DIR);
    Audio::ClearPlayed();
    Device::ClearRecords();
    engine = std::make_unique<Engine>();
  }
  void TearDown() override { engine.reset(); }

  Sound_Manager* MakeSoundManager() {
    BuildScope scope;
    auto* go = GameObject::Create("Sound_Manager");
    auto* bg = go->AddComponent<AudioSource>();
    bg->clip = Resources::LoadClip("sounds/music");
    auto* fx = go->AddComponent<AudioSource>();
    auto* s = go->AddComponent<Sound_Manager>();
    s->BgSource = bg;
    s->EffectsSource = fx;
    s->buttonClick = Resources::LoadClip("sounds/click");
    return s;
  }
  int Clicks() const {
    int n = 0;
    for (auto& p : Audio::played()) n += p.clip == "click";
    return n;
  }
};

TEST_F(StateTest, FirstStartWritesDefaultsOnceAndPlaysMusicQuietly) {
  sm = MakeSoundManager();
  EXPECT_EQ(Sound_Manager::instance.get(), sm);
  for (const char* k : {PrefKeys::Sound, PrefKeys::Music, PrefKeys::Vib, PrefKeys::PlayerLevelupNumber})
    EXPECT_EQ(PlayerPrefs::GetInt(k, -1), 1) << k;
  EXPECT_FLOAT_EQ(sm->BgSource->volume, 0.15f);
  EXPECT_TRUE(sm->BgSource->isPlaying());

  // A stored 0 counts as present: the defaults are not written again, and a second copy goes.
  PlayerPrefs::SetInt(PrefKeys::Sound, 0);
  PlayerPrefs::SetInt(PrefKeys::Music, 0);
  // A weak handle: the end-of-frame pass frees the second copy.
  Ref<Sound_Manager> second = MakeSoundManager();
  ASSERT_TRUE(second);
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::Sound, -1), 0);
  engine->Tick(0.02);
  EXPECT_EQ(Sound_Manager::instance.get(), sm);
  EXPECT_TRUE(second.stale());
}

TEST_F(StateTest, SwitchesFlipTheirKeysWithTheRightClicksAndVibration) {
  sm = MakeSoundManager();
  BuildScope scope;
  auto* panel = GameObject::Create("SettingScreen");
  auto* ss = panel->AddComponent<SettingScreen>();
  auto* imgs = GameObject::Create("imgs");
  ss->sound_img = GameObject::Create("s", imgs)->AddComponent<Image>();
  ss->music_img = GameObject::Create("m", imgs)->AddComponent<Image>();
  ss->vib_img = GameObject::Create("v", imgs)->AddComponent<Image>();
  ss->on_off[0] = Sprite::FromImage(ImageData{1, 1, {0, 0, 0, 255}}, "off");
  ss->on_off[1] = Sprite::FromImage(ImageData{1, 1, {255, 255, 255, 255}}, "on");

  // Turning sound off still clicks (the old setting); turning it back on does not.
  ss->OnClickSoundbtn();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::Sound), 0);
  EXPECT_EQ(ss->sound_img->sprite->name, "off");
  EXPECT_EQ(Clicks(), 1);
  ss->OnClickSoundbtn();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::Sound), 1);
  EXPECT_EQ(Clicks(), 1);

  ss->OnClickMusicbtn();
  EXPECT_EQ(PlayerPrefs::GetInt(PrefKeys::Music), 0);
  EXPECT_FLOAT_EQ(sm->BgSource->volume, 0.f);
  EXPECT_TRUE(sm->BgSource->isPlaying());  // keeps playing, silent

  ss->OnClickVibbtn();  // on → off: no vibration
  EXPECT_EQ(Device::VibrationCount(), 0);
  ss->OnClickVibbtn();  // off → on: one
  EXPECT_EQ(Device::VibrationCount(), 1);
  EXPECT_EQ(ss->vib_img->sprite->name, "on");
}

TEST_F(StateTest, ThemeRecoloursBackgroundsAndButtons) {
  auto* go = GameObject::Create("theme");
  auto* cs = go->AddComponent<Color_Setup>();
  cs->LoadBuiltInThemes();
  ASSERT_GE(cs->Themes_colors.size(), 4u);
  auto* bg = GameObject::Create("bg", go)->AddComponent<Image>();
  auto* button = GameObject::Create("b", go)->AddComponent<Image>();
  cs->bgs = {bg};
  cs->buttons_bg = {nullptr, button};
  PlayerPrefs::SetInt(PrefKeys::Theme, 2);
  engine->Tick(0.02);  // Start applies the stored theme
  EXPECT_EQ(cs->Selected_bg, 2);
  EXPECT_EQ(bg->sprite, cs->bg_sps[2]);
  EXPECT_EQ(button->color, cs->Themes_colors[2]);
  EXPECT_EQ(Color_Setup::instance.get(), cs);
}

}  // namespace
