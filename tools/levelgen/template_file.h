#pragma once
// The level template file the game reads: one JSON file per category,
// {"category":"Anime","levels":[{"index":0,"scene":"ramen_shop","width":1280,"height":960,"time_limit":180,
//   "differences":[{"index":0,"shape":"ellipse","x":100,"y":200,"w":90,"h":70}, ...]}, ...]}
// x, y is the top-left of the box in picture pixels, w, h its size. "scene" names the place a
// drawn level shows; levels made from photos have none.
#include <string>
#include <vector>

#include "difference_meter.h"

namespace levelgen {

struct LevelTemplate {
  int index = 0;
  std::string scene;  // empty: not recorded
  int width = 0;
  int height = 0;
  int timeLimit = 0;
  std::vector<Area> differences;
  bool operator==(const LevelTemplate& o) const;
};

struct CategoryTemplates {
  std::string category;
  std::vector<LevelTemplate> levels;  // ascending index
};

class TemplateFile {
 public:
  static std::string ToJson(const CategoryTemplates& t);
  // Throws std::runtime_error on malformed text.
  static CategoryTemplates FromJson(const std::string& text);
  static void Write(const std::string& path, const CategoryTemplates& t);
  static CategoryTemplates Read(const std::string& path);
};

}  // namespace levelgen
