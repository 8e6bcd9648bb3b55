#include "level_rules.h"

#include <algorithm>
#include <cmath>

namespace levelgen {

double LevelRules::Difficulty(int index) {
  return std::clamp(double(index) / (kLevelCount - 1), 0.0, 1.0);
}

int LevelRules::TimeLimit(int index) {
  return int(std::lround(180.0 - 60.0 * Difficulty(index)));
}

int LevelRules::DifferenceCount(int index) {
  return std::min(10, 5 + std::max(0, index) * 6 / kLevelCount);
}

}  // namespace levelgen
