// What a level's picture must make sense of: things on surfaces they can use, people whole or
// cropped on purpose, clothes and props for the season and the weather.
#include <gtest/gtest.h>

#include <string>

#include "level_planner.h"
#include "level_rules.h"
#include "scene.h"
#include "scene_kinds.h"

using namespace levelgen;

namespace {

// A room: wall down to 500, floor below, one table top at 400 from x 100 to 400.
Scene Room() {
  Scene s;
  Item wall;
  wall.kind = Kind::Wall, wall.w = 1280, wall.h = 500;
  s.Add(wall);
  s.AddFooting(kWall, Box{0, 0, 1280, 500});
  s.AddFooting(kFloor, Box{0, 500, 1280, 960});
  s.AddFooting(kTable, Box{100, 397, 400, 403});
  s.look = {Daytime::Day, Season::Winter, Weather::Snow};
  return s;
}

int Put(Scene& s, Kind k, double x, double y, double w, double h, Outfit outfit = Outfit::Mild) {
  Item it;
  it.kind = k, it.x = x, it.y = y, it.w = w, it.h = h, it.candidate = true, it.outfit = outfit;
  return s.Add(it);
}

}  // namespace

TEST(SceneRules, ThingsStandOrHangOnlyWhereTheirKindCan) {
  struct Case {
    Kind kind;
    double x, y, w, h;
    bool fits;
  } cases[] = {
      {Kind::Mug, 200, 350, 50, 50, true},     // on the table top
      {Kind::Mug, 600, 850, 50, 50, false},    // on the floor
      {Kind::Mug, 600, 200, 50, 50, false},    // in the air before the wall
      {Kind::Mug, 420, 350, 50, 50, false},    // just past the table's end
      {Kind::Clock, 600, 100, 80, 80, true},   // on the wall
      {Kind::Clock, 600, 460, 80, 80, false},  // half over the floor
      {Kind::Sofa, 300, 600, 400, 200, true},  // on the floor
      {Kind::Rock, 300, 700, 90, 60, false},   // a stone needs ground or water
      {Kind::Boat, 300, 700, 120, 100, false}, // a boat needs water
  };
  for (const Case& c : cases) {
    Scene s = Room();
    const int i = Put(s, c.kind, c.x, c.y, c.w, c.h);
    EXPECT_EQ(s.Placement(i).empty(), c.fits) << Info(c.kind).name << " at " << c.x << "," << c.y << ": " << s.Placement(i);
  }
}

TEST(SceneRules, PeopleAreWholeOrCroppedByAtLeastAThird) {
  struct Case {
    double x, y;
    bool ok;
  } cases[] = {
      {500, 500, true},     // whole: 500..900
      {500, 600, false},    // feet cut by 40 of 400: a slip
      {500, 720, true},     // cut by 160: waist up, on purpose
      {500, 900, false},    // only a sliver left
      {-30, 500, false},    // a tenth of the width off the left edge
      {-100, 500, true},    // 100 of 224 off: on purpose
      {500, -20, false},    // head cut off at the top
  };
  for (const Case& c : cases) {
    Scene s = Room();
    const int i = Put(s, Kind::Character, c.x, c.y, 224, 400, Outfit::Mild);
    EXPECT_EQ(s.Framing(i).empty(), c.ok) << c.x << "," << c.y << ": " << s.Framing(i);
  }
}

TEST(SceneRules, ClothesAndPropsFollowTheSeasonAndTheWeather) {
  Scene snow = Room();
  snow.items[0].kind = Kind::Sky;  // out of doors
  EXPECT_FALSE(snow.Dress(Put(snow, Kind::Character, 500, 500, 224, 400, Outfit::Summer)).empty());
  EXPECT_FALSE(snow.Dress(Put(snow, Kind::Person, 500, 500, 170, 400, Outfit::Mild)).empty());
  EXPECT_TRUE(snow.Dress(Put(snow, Kind::Person, 500, 500, 170, 400, Outfit::Winter)).empty());
  EXPECT_TRUE(snow.Dress(Put(snow, Kind::Umbrella, 500, 500, 70, 150)).empty());
  EXPECT_FALSE(snow.Dress(Put(snow, Kind::BeachBall, 500, 500, 70, 70)).empty());
  EXPECT_EQ(OutfitFor(snow.look, false), Outfit::Winter);

  Scene sun = snow;
  sun.look = {Daytime::Day, Season::Summer, Weather::Clear};
  EXPECT_FALSE(sun.Dress(Put(sun, Kind::Umbrella, 500, 500, 70, 150)).empty());
  EXPECT_FALSE(sun.Dress(Put(sun, Kind::Snowman, 500, 500, 140, 200)).empty());
  EXPECT_FALSE(sun.Dress(Put(sun, Kind::Character, 500, 500, 224, 400, Outfit::Winter)).empty());
  EXPECT_TRUE(sun.Dress(Put(sun, Kind::Character, 500, 500, 224, 400, Outfit::Summer)).empty());
  EXPECT_EQ(OutfitFor(sun.look, false), Outfit::Summer);
}

// Every few levels of both categories, as planned: Original and Copy keep all three rules.
TEST(SceneRules, PlannedLevelsKeepThemInBothPictures) {
  for (Style style : {Style::Anime, Style::Lifestyle})
    for (int index = 0; index < LevelRules::kLevelCount; index += 9) {
      const LevelPlan plan = LevelPlanner::Plan(style, index, 2026);
      for (const Scene* s : {&plan.original, &plan.copy})
        for (const std::string& p : s->Problems()) ADD_FAILURE() << StyleName(style) << " level " << index << ": " << p;
    }
}

// A near hillside is ground only under its drawn slope, whichever side it rises on and however
// closely the level is seen: a stone just above the slope has nothing under it, one just below
// stands on the hill.
TEST(SceneRules, ANearHillsideIsGroundOnlyUnderItsSlope) {
  int hills = 0;
  for (Style style : {Style::Anime, Style::Lifestyle})
    for (const SceneKind& kind : SceneKinds(style))
      for (uint64_t seed = 1; seed <= 12; ++seed) {
        const Scene s = ComposeScene(kind, style, 20, seed * 7919);
        for (const Item& hill : s.items) {
          if (hill.kind != Kind::Hills || hill.variant != 1) continue;
          ++hills;
          for (double u = 0.1; u < 0.9; u += 0.1) {
            const double x = hill.x + u * hill.w, top = hill.y + HillSlope(hill.mirrored ? 1 - u : u) * hill.h;
            // Near its foot the hill meets the land, which is ground anyway.
            if (top + 30 > hill.y + hill.h - 30 || x < 20 || x > s.width - 20 || top < 20) continue;
            Item stone;
            stone.kind = Kind::Rock, stone.x = x - 20, stone.w = 40, stone.h = 30;
            stone.y = top - 15 - stone.h;
            EXPECT_EQ(s.FootingOf(stone) & kGround, 0) << kind.name << " seed " << seed << " above the slope at " << x;
            stone.y = top + 30 - stone.h;
            EXPECT_NE(s.FootingOf(stone) & kGround, 0) << kind.name << " seed " << seed << " below the slope at " << x;
          }
        }
      }
  EXPECT_GT(hills, 20);
}
