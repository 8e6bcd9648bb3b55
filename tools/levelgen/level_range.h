#pragma once
// Command-line lists: level ranges ("0-249", "0-2,7,10-12") and category names.
#include <string>
#include <vector>

#include "scene.h"

namespace levelgen {

class LevelRange {
 public:
  // Throws std::invalid_argument with a readable message.
  static std::vector<int> Parse(const std::string& text);
  static std::vector<Style> ParseCategories(const std::string& text);
};

}  // namespace levelgen
