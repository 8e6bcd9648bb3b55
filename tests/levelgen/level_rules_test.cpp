#include "level_rules.h"

#include <gtest/gtest.h>

#include "level_range.h"

using namespace levelgen;

TEST(LevelRules, TimeAndCountFollowTheIndex) {
  const struct {
    int index, time, count;
  } cases[] = {{0, 180, 5}, {41, 170, 5}, {42, 170, 6}, {124, 150, 7}, {125, 150, 8},
               {208, 130, 9}, {209, 130, 10}, {249, 120, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(LevelRules::TimeLimit(c.index), c.time) << c.index;
    EXPECT_EQ(LevelRules::DifferenceCount(c.index), c.count) << c.index;
  }
  for (int i = 1; i < LevelRules::kLevelCount; ++i) {
    EXPECT_LE(LevelRules::TimeLimit(i), LevelRules::TimeLimit(i - 1));
    EXPECT_GE(LevelRules::DifferenceCount(i), LevelRules::DifferenceCount(i - 1));
  }
}

TEST(LevelRange, ParsesListsAndRejectsJunk) {
  EXPECT_EQ(LevelRange::Parse("0-3"), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(LevelRange::Parse("7,0-1,7"), (std::vector<int>{0, 1, 7}));
  EXPECT_TRUE(LevelRange::Parse("none").empty());
  for (const char* bad : {"", "3-1", "a", "1-", "-2", "1,,2", "1 - 2"})
    EXPECT_THROW(LevelRange::Parse(bad), std::invalid_argument) << bad;
  EXPECT_EQ(LevelRange::ParseCategories("Lifestyle,Anime,Lifestyle"),
            (std::vector<Style>{Style::Lifestyle, Style::Anime}));
  EXPECT_THROW(LevelRange::ParseCategories("Anime,../x"), std::invalid_argument);
}
