#include "state/pref_keys.h"

#include <unordered_map>

namespace PrefKeys {

namespace {

// Decimal 0..249 without leading zeros, the whole of text.
bool IsLevelIndex(std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value < kLevelsPerCategory;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "{category}{index}" after a prefix.
bool IsCategoryLevel(std::string_view rest) {
  for (std::string_view category : {std::string_view("Anime"), std::string_view("Lifestyle")}) {
    if (StartsWith(rest, category)) return IsLevelIndex(rest.substr(category.size()));
  }
  return false;
}

}  // namespace

std::string LvlSolved(std::string_view category, int index) {
  return std::string(LvlSolvedPrefix) + std::string(category) + std::to_string(index);
}

std::string LvlProgress(std::string_view category, int index) {
  return std::string(LvlProgressPrefix) + std::string(category) + std::to_string(index);
}

std::string LastDiamondsEarned(std::string_view category, int index) {
  return std::string(LastDiamondsEarnedPrefix) + std::string(category) + std::to_string(index);
}

std::string LegacyLastDiamondsEarned(int index) {
  return std::string(LastDiamondsEarnedPrefix) + std::to_string(index);
}

const std::vector<PrefKeyInfo>& Fixed() {
  static const std::vector<PrefKeyInfo> keys = {
      {selectedLevel, PrefType::Int},       {PreviewOnly, PrefType::Int},
      {UNLOCKED_WITH_AD, PrefType::Int},    {progressI, PrefType::Int},
      {COINS_AMOUNT, PrefType::Int},        {SCORE_AMOUNT, PrefType::Int},
      {diamonds, PrefType::Int},            {HintsCount, PrefType::Int},
      {Sound, PrefType::Int},               {Music, PrefType::Int},
      {Vib, PrefType::Int},                 {Theme, PrefType::Int},
      {IsChinese, PrefType::Int},           {SelectedAvatar, PrefType::Int},
      {PlayerLevelupNumber, PrefType::Int}, {SignedInEmail, PrefType::String},
      {My_Name, PrefType::String},          {COUNTRY_SELECT_FIRST, PrefType::Int},
      {LastRewardTime, PrefType::String},   {LastResetDate, PrefType::String},
      {LeaderBoardApplied, PrefType::Int},  {blocked, PrefType::Int},
      {highscore, PrefType::Int},           {TutorialComplete, PrefType::Int},
      {ADS_DISCLAIMER, PrefType::Int},      {PreLevelShow, PrefType::Int},
      {TOTAL_GAMES_WON, PrefType::Int},     {ProfileShown, PrefType::Int},
      {PayoutsShown, PrefType::Int},        {RatedAlready, PrefType::Int},
      {RelaxedPlay, PrefType::Int},         {TextSize, PrefType::Int},
      {ReducedMotion, PrefType::Int},
  };
  return keys;
}

std::optional<PrefType> TypeOf(const std::string& key) {
  static const auto* byKey = [] {
    auto* map = new std::unordered_map<std::string, PrefType>();
    for (const auto& info : Fixed()) map->emplace(info.key, info.type);
    return map;
  }();
  if (auto it = byKey->find(key); it != byKey->end()) return it->second;
  std::string_view k(key);
  if (StartsWith(k, LvlSolvedPrefix) && IsCategoryLevel(k.substr(std::string_view(LvlSolvedPrefix).size()))) {
    return PrefType::Int;
  }
  if (StartsWith(k, LvlProgressPrefix) && IsCategoryLevel(k.substr(std::string_view(LvlProgressPrefix).size()))) {
    return PrefType::String;
  }
  if (StartsWith(k, LastDiamondsEarnedPrefix)) {
    const std::string_view rest = k.substr(std::string_view(LastDiamondsEarnedPrefix).size());
    if (IsCategoryLevel(rest) || IsLevelIndex(rest)) return PrefType::Int;
  }
  return std::nullopt;
}

}  // namespace PrefKeys
