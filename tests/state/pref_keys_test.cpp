#include "state/pref_keys.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(PrefKeys, BuildersMakeTheStoredTexts) {
  EXPECT_EQ(PrefKeys::LvlSolved("Anime", 12), "LvlSolvedAnime12");
  EXPECT_EQ(PrefKeys::LvlProgress("Lifestyle", 0), "LvlProgressLifestyle0");
  EXPECT_EQ(PrefKeys::LastDiamondsEarned("Anime", 5), "LastDiamondsEarnedAnime5");
  EXPECT_EQ(PrefKeys::LegacyLastDiamondsEarned(5), "LastDiamondsEarned5");
}

TEST(PrefKeys, FixedKeysAreTheRegistry) {
  using P = PrefType;
  const std::map<std::string, PrefType> expected = {
      {"selectedLevel", P::Int},       {"PreviewOnly", P::Int},        {"UNLOCKED_WITH_AD", P::Int},
      {"progressI", P::Int},           {"COINS_AMOUNT", P::Int},       {"SCORE_AMOUNT", P::Int},
      {"diamonds", P::Int},            {"HintsCount", P::Int},         {"Sound", P::Int},
      {"Music", P::Int},               {"Vib", P::Int},                {"Theme", P::Int},
      {"IsChinese", P::Int},           {"SelectedAvatar", P::Int},     {"PlayerLevelupNumber", P::Int},
      {"SignedInEmail", P::String},    {"My_Name", P::String},         {"COUNTRY_SELECT_FIRST", P::Int},
      {"LastRewardTime", P::String},   {"LastResetDate", P::String},   {"LeaderBoardApplied", P::Int},
      {"blocked", P::Int},             {"highscore", P::Int},          {"TutorialComplete", P::Int},
      {"ADS_DISCLAIMER", P::Int},      {"PreLevelShow", P::Int},       {"TOTAL_GAMES_WON", P::Int},
      {"ProfileShown", P::Int},        {"PayoutsShown", P::Int},       {"RatedAlready", P::Int},
      {"RelaxedPlay", P::Int},         {"TextSize", P::Int},           {"ReducedMotion", P::Int},
  };
  std::map<std::string, PrefType> fixed;
  for (const auto& info : PrefKeys::Fixed()) {
    EXPECT_TRUE(fixed.emplace(info.key, info.type).second) << "twice: " << info.key;
  }
  EXPECT_EQ(fixed, expected);
  for (const auto& [key, type] : expected) EXPECT_EQ(PrefKeys::TypeOf(key), type) << key;
  EXPECT_STREQ(PrefKeys::UNLOCKED_WITH_AD, "UNLOCKED_WITH_AD");
  EXPECT_STREQ(PrefKeys::My_Name, "My_Name");
}

TEST(PrefKeys, TypeOfPerLevelAndUnknownKeys) {
  struct Case {
    const char* key;
    std::optional<PrefType> type;
  };
  const Case cases[] = {
      {"LvlSolvedAnime0", PrefType::Int},
      {"LvlSolvedLifestyle249", PrefType::Int},
      {"LvlProgressAnime12", PrefType::String},
      {"LvlProgressLifestyle100", PrefType::String},
      {"LastDiamondsEarned0", PrefType::Int},
      {"LastDiamondsEarned249", PrefType::Int},
      {"LvlSolvedAnime250", std::nullopt},       // out of range
      {"LvlSolvedAnime012", std::nullopt},       // leading zero
      {"LastDiamondsEarned07", std::nullopt},
      {"LvlSolvedAnime-1", std::nullopt},
      {"LvlSolvedAnime", std::nullopt},          // no index
      {"LvlSolvedanime1", std::nullopt},         // keys are case-sensitive
      {"LvlSolvedSport1", std::nullopt},         // no such category
      {"LvlSolvedAnime1x", std::nullopt},
      {"LastDiamondsEarnedAnime5", PrefType::Int},
      {"LastDiamondsEarnedLifestyle249", PrefType::Int},
      {"LastDiamondsEarnedLifestyle250", std::nullopt},
      {"LvlSolvedAnime10000", std::nullopt},
      {"sound", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PrefKeys::TypeOf(c.key), c.type) << c.key;
  for (int i : {0, 9, 10, 99, 249}) {
    EXPECT_EQ(PrefKeys::TypeOf(PrefKeys::LvlSolved("Anime", i)), PrefType::Int) << i;
    EXPECT_EQ(PrefKeys::TypeOf(PrefKeys::LvlProgress("Lifestyle", i)), PrefType::String) << i;
    EXPECT_EQ(PrefKeys::TypeOf(PrefKeys::LastDiamondsEarned("Lifestyle", i)), PrefType::Int) << i;
  }
}

}  // namespace
