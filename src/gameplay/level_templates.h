#pragma once
// The shipped level templates: for every level of a category its picture size, time limit and
// differences (box in picture pixels, top-left origin, y down). Read once per category from
// levels/<category>.json below the resource folder.
#include <string>
#include <vector>

struct DifferenceTemplate {
  enum class Shape { Ellipse, Rectangle };
  int index = 0;
  Shape shape = Shape::Ellipse;
  float x = 0, y = 0, w = 0, h = 0;
};

struct LevelTemplate {
  int index = 0;
  int width = 1280;
  int height = 960;
  int time_limit = 180;
  std::vector<DifferenceTemplate> differences;
};

class LevelTemplates {
 public:
  // The template of a level, or nullptr when the category's file has none for it.
  static const LevelTemplate* Find(const std::string& category, int index);
  // Every template of a category, in the file's order (empty when the file is missing).
  static const std::vector<LevelTemplate>& All(const std::string& category);
  // Parses a category's template text; false (and an error line) when it cannot be read.
  // Replaces what was loaded for that category.
  static bool LoadFromText(const std::string& category, const std::string& json);
  // Forgets every loaded category (the next Find reads the files again).
  static void Clear();
};
