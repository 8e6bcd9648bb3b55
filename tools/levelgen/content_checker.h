#pragma once
// The check command: verifies a content folder against its template files and lists every
// problem, one line each.
#include <cstdint>
#include <string>

#include "content_builder.h"
#include <vector>

namespace levelgen {

struct CheckOptions {
  std::string dir;
  // Template files to check ({name}.json); empty: every .json file in dir.
  std::vector<std::string> categories;
  // Also compare the pixels: every area must differ, the rest must match (allowing for JPEG).
  bool pixels = false;
  // Also measure how alike the layouts of each category's Originals are (reads every picture).
  bool variety = false;
  // Levels of the drawn categories are composed again from this seed (the one they were made
  // with) to check what their pictures show: things on surfaces they can use, people whole or
  // cropped on purpose, clothes and props for the season and weather.
  uint64_t seed = ContentBuilder::kDefaultSeed;
  bool scenes = true;
  int jobs = 1;
};

class ContentChecker {
 public:
  // Problems found, in a stable order; empty when the folder is good.
  static std::vector<std::string> Check(const CheckOptions& o);
  // What the folder holds, for a person to read: per category how often each scene occurs and
  // the smallest gap between two levels of one scene, and with `variety` the layout likeness.
  // Folders or files Check would complain about are left out.
  static std::vector<std::string> Report(const CheckOptions& o);
  // Levels of one scene must stand at least this far apart in a category's order.
  static constexpr int kMinSceneGap = 10;
};

}  // namespace levelgen
