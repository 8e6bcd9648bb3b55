#include "state/color_setup.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/resources/resources.h"
#include "platform/storage/prefs.h"
#include "state/pref_keys.h"

Ref<Color_Setup> Color_Setup::instance;

void Color_Setup::Awake() { instance = this; }

void Color_Setup::Start() { ChangeTheme(); }

void Color_Setup::ChangeTheme() {
  Selected_bg = PlayerPrefs::GetInt(PrefKeys::Theme, 0);
  if (Selected_bg < 0 || Selected_bg >= static_cast<int>(bg_sps.size()) ||
      Selected_bg >= static_cast<int>(Themes_colors.size())) {
    Log::Error("Theme " + std::to_string(Selected_bg) + " is not available");
    return;
  }
  for (Image* img : bgs)
    if (img) img->sprite = bg_sps[Selected_bg];
  for (Image* img : buttons_bg)
    if (img) img->color = Themes_colors[Selected_bg];
}

void Color_Setup::LoadBuiltInThemes() {
  Themes_colors.clear();
  bg_sps.clear();
  try {
    auto doc = nlohmann::json::parse(Resources::ReadText("themes/themes.json"));
    for (auto& t : doc.at("themes")) {
      auto c = t.at("button");
      Themes_colors.emplace_back(c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>(),
                                 c.size() > 3 ? c.at(3).get<float>() : 1.f);
      bg_sps.push_back(Resources::LoadSprite("themes/" + t.at("background").get<std::string>()));
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("Themes could not be read: ") + e.what());
  }
}
