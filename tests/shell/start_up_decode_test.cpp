// Start-up builds every picture a screen may use but decodes only what is drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/renderer.h"
#include "shell_fixture.h"
#include "state/color_setup.h"
#include "state/sound_manager.h"

namespace shell_test {
namespace {

std::vector<int> Decoded(const std::vector<SpritePtr>& sprites) {
  std::vector<int> out;
  for (size_t i = 0; i < sprites.size(); ++i)
    if (sprites[i] && sprites[i]->texture->decoded()) out.push_back(int(i));
  return out;
}

TEST_F(ShellTest, AScreenDecodesOnlyThePicturesItShows) {
  PlayerPrefs::SetInt(PrefKeys::Theme, 2);
  PlayerPrefs::SetInt(PrefKeys::SelectedAvatar, 3);
  Open("MainMenu");
  ASSERT_TRUE(Color_Setup::instance && Sound_Manager::instance);
  const auto& themes = Color_Setup::instance->bg_sps;
  const auto& avatars = Sound_Manager::instance->avatars;
  ASSERT_EQ(themes.size(), 5u);
  ASSERT_GT(avatars.size(), 4u);
  EXPECT_EQ(Sound_Manager::instance->avatar, avatars[3]);
  EXPECT_TRUE(Decoded(themes).empty()) << "headless draws nothing, so decodes nothing";
  EXPECT_TRUE(Decoded(avatars).empty());

  ImageData shot;
  ASSERT_TRUE(Renderer::RenderScreen(shot));
  EXPECT_EQ(Decoded(themes), std::vector<int>{2});
  std::vector<std::string> files = Resources::DecodedPictures();
  EXPECT_NE(std::find(files.begin(), files.end(), "themes/bg_2.png"), files.end());
  EXPECT_EQ(std::find(files.begin(), files.end(), "themes/bg_0.png"), files.end());
  for (int i : Decoded(avatars)) EXPECT_EQ(i, 3) << "only the player's avatar may be shown";

  // Another theme applied: its background is decoded when it is first drawn.
  PlayerPrefs::SetInt(PrefKeys::Theme, 4);
  Color_Setup::instance->ChangeTheme();
  ASSERT_TRUE(Renderer::RenderScreen(shot));
  EXPECT_EQ(Decoded(themes), (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace shell_test
