#pragma once
// The check command: verifies a content folder against its template files and lists every
// problem, one line each.
#include <string>
#include <vector>

namespace levelgen {

struct CheckOptions {
  std::string dir;
  // Template files to check ({name}.json); empty: every .json file in dir.
  std::vector<std::string> categories;
  // Also compare the pixels: every area must differ, the rest must match (allowing for JPEG).
  bool pixels = false;
  int jobs = 1;
};

class ContentChecker {
 public:
  // Problems found, in a stable order; empty when the folder is good.
  static std::vector<std::string> Check(const CheckOptions& o);
};

}  // namespace levelgen
