// The level screen's fixed tables: timer display, first-win coins, stars and diamonds.
#include <gtest/gtest.h>

#include "gameplay/gameplay.h"

namespace {

TEST(GameplayTables, TimerDisplayForms) {
  const std::pair<int, const char*> rows[] = {
      {155, "02:35"}, {125, "02 : 05"}, {75, "01:15"}, {65, "01 : 05"}, {180, "03 : 00"},
      {59, "00:59"},  {9, "00 : 09"},   {0, "00 : 00"}, {600, "010 : 00"}, {610, "010:10"},
  };
  for (const auto& [seconds, shown] : rows) EXPECT_EQ(Gameplay::FormatTime(seconds), shown) << seconds;
}

TEST(GameplayTables, FirstWinCoins) {
  struct Row { int level; bool adUnlock; int coins; };
  // The bonus is on the levels shown as 5, 10, ... (index 4, 9, ...), where its notice opens.
  const Row rows[] = {{0, false, 50},  {7, false, 50},  {4, false, 200}, {9, false, 200}, {5, false, 50},
                      {10, false, 50}, {9, true, 300},  {7, true, 300},  {0, true, 300},  {249, false, 200},
                      {248, false, 50}};
  for (const Row& r : rows) EXPECT_EQ(Gameplay::WinCoins(r.level, r.adUnlock), r.coins) << r.level;
}

TEST(GameplayTables, StarsFromTimeLeft) {
  const std::pair<int, int> rows[] = {{180, 3}, {101, 3}, {100, 2}, {56, 2}, {55, 1},
                                      {2, 1},   {1, 0},   {0, 0},   {-3, 0}};
  for (const auto& [left, stars] : rows) EXPECT_EQ(Gameplay::StarsFor(left), stars) << left;
}

TEST(GameplayTables, DiamondsReplaceTheLevelsEarlierGain) {
  struct Row { int balance, last, stars, after; };
  const Row rows[] = {
      {0, 0, 3, 30},    // first win
      {40, 10, 3, 60},  // a 1-star win of this level number upgraded to 3 stars
      {5, 20, 2, 20},   // never below 0 before the new gain
      {1, 0, 0, 1},     // no stars, nothing taken
      {10, 10, 1, 10},  // exactly the old gain: back to 0, then +10
      {2147483647, 0, 3, 2147483647},   // saturates instead of wrapping round
      {2147483647, -5, 1, 2147483647},  // a damaged negative old gain cannot push it over either
  };
  for (const Row& r : rows) EXPECT_EQ(Gameplay::DiamondsAfterWin(r.balance, r.last, r.stars), r.after) << r.balance;
}

}  // namespace
