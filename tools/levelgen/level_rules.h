#pragma once
// How a level's difficulty follows its index.
namespace levelgen {

class LevelRules {
 public:
  static constexpr int kLevelCount = 250;
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 960;
  // 60 picture pixels is 48 reference pixels at the level screen's 1040x780: a comfortable tap.
  static constexpr int kMinBoxSide = 60;
  // Mean colour difference every area must exceed (0..255 scale, mean absolute RGB difference
  // over the area's pixels). JPEG at quality 90 moves a flat picture by about 1 on this scale and
  // a busy one by 2 to 3, so 12 stays clearly above what encoding alone can fake or hide; and a
  // change that covers a quarter of its area with a contrast of 50 (a small object on a plain
  // background) scores about 12, which is about the least a player still finds by comparing.
  static constexpr double kMinMeanDifference = 12.0;

  // 180 s at level 0 down to 120 s at level 249, linearly.
  static int TimeLimit(int index);
  // 5 at first, one more about every 42 levels, 10 from level 209 on.
  static int DifferenceCount(int index);
  // 0 at the first level, 1 at the last.
  static double Difficulty(int index);
};

}  // namespace levelgen
