#pragma once
// Every key of the preference store, with the builders of the per-level keys. The constants hold
// the exact stored texts; their types are in Fixed() and TypeOf().
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/prefs.h"

struct PrefKeyInfo {
  const char* key;
  PrefType type;
};

namespace PrefKeys {

// Level progress
inline constexpr const char* selectedLevel = "selectedLevel";
inline constexpr const char* PreviewOnly = "PreviewOnly";
inline constexpr const char* UNLOCKED_WITH_AD = "UNLOCKED_WITH_AD";
inline constexpr const char* progressI = "progressI";
// Currencies and score
inline constexpr const char* COINS_AMOUNT = "COINS_AMOUNT";
inline constexpr const char* SCORE_AMOUNT = "SCORE_AMOUNT";
inline constexpr const char* diamonds = "diamonds";
inline constexpr const char* HintsCount = "HintsCount";
// Settings
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* Vib = "Vib";
inline constexpr const char* Theme = "Theme";
inline constexpr const char* IsChinese = "IsChinese";
// Play without the clock and without losing lives; such wins add nothing to the weekly score (int 0/1).
inline constexpr const char* RelaxedPlay = "RelaxedPlay";
// Text size in percent of the normal size: 100, 125 or 150 (int).
inline constexpr const char* TextSize = "TextSize";
// 1: the menu's and panels' animations stay still (int 0/1).
inline constexpr const char* ReducedMotion = "ReducedMotion";
// Profile and account
inline constexpr const char* SelectedAvatar = "SelectedAvatar";
inline constexpr const char* PlayerLevelupNumber = "PlayerLevelupNumber";
inline constexpr const char* SignedInEmail = "SignedInEmail";
inline constexpr const char* My_Name = "My_Name";
inline constexpr const char* COUNTRY_SELECT_FIRST = "COUNTRY_SELECT_FIRST";
// Online, daily reward and legacy board
inline constexpr const char* LastRewardTime = "LastRewardTime";
inline constexpr const char* LastResetDate = "LastResetDate";
inline constexpr const char* LeaderBoardApplied = "LeaderBoardApplied";
inline constexpr const char* blocked = "blocked";
inline constexpr const char* highscore = "highscore";
// Shown-once flags and counters
inline constexpr const char* TutorialComplete = "TutorialComplete";
inline constexpr const char* ADS_DISCLAIMER = "ADS_DISCLAIMER";
inline constexpr const char* PreLevelShow = "PreLevelShow";
inline constexpr const char* TOTAL_GAMES_WON = "TOTAL_GAMES_WON";
inline constexpr const char* ProfileShown = "ProfileShown";
inline constexpr const char* PayoutsShown = "PayoutsShown";
inline constexpr const char* RatedAlready = "RatedAlready";

// Prefixes of the per-level keys.
inline constexpr const char* LvlSolvedPrefix = "LvlSolved";
inline constexpr const char* LvlProgressPrefix = "LvlProgress";
inline constexpr const char* LastDiamondsEarnedPrefix = "LastDiamondsEarned";

inline constexpr int kLevelsPerCategory = 250;

// "LvlSolved{category}{index}": 0 none, 1 unlocked, 2 solved (int).
std::string LvlSolved(std::string_view category, int index);
// "LvlProgress{category}{index}": "index^count^found..." (string).
std::string LvlProgress(std::string_view category, int index);
// "LastDiamondsEarned{category}{index}": diamonds paid at the level's last win (int).
std::string LastDiamondsEarned(std::string_view category, int index);
// "LastDiamondsEarned{index}", the form older builds wrote for both categories at once; read for
// "Anime" while its own key is absent, so the diamonds it holds are taken back once.
std::string LegacyLastDiamondsEarned(int index);

// The fixed keys with their types.
const std::vector<PrefKeyInfo>& Fixed();
// Type of a fixed key or of a per-level key of "Anime" or "Lifestyle" with an index 0..249 written
// without leading zeros; nullopt for anything else.
std::optional<PrefType> TypeOf(const std::string& key);

}  // namespace PrefKeys
