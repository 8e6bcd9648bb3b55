#pragma once
// The generate command: plans every requested level of every requested category, in parallel,
// draws and writes the pictures of the levels that need them, and writes the template files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "level_generator.h"
#include "scene.h"
#include "template_file.h"

namespace levelgen {

struct GenerateOptions {
  std::string outDir;        // pictures go to outDir/{category}/{Original,Copy}/{index}.{ext}
  std::string templatesDir;  // {category}.json; empty: outDir
  std::vector<Style> categories{Style::Anime, Style::Lifestyle};
  std::vector<int> levels;          // templates for these
  std::vector<int> pictureLevels;   // pictures for these (a subset of levels)
  uint64_t seed = 2026;
  EncodeSettings encode;
  int jobs = 1;
};

// Called after each finished level (from worker threads, one call at a time).
using ProgressFn = std::function<void(int done, int total)>;

class ContentBuilder {
 public:
  static constexpr uint64_t kDefaultSeed = 2026;
  // Throws std::runtime_error (the first failure of any level) after the others stopped.
  static std::vector<CategoryTemplates> Generate(const GenerateOptions& o, const ProgressFn& progress = {});
  static LevelTemplate TemplateOf(const LevelPlan& plan);
  static std::string PicturePath(const std::string& dir, Style category, bool copy, int index,
                                 PictureFormat f);
};

// Runs fn(i) for i in [0, n) on `jobs` threads; rethrows the first exception.
void ParallelFor(int n, int jobs, const std::function<void(int)>& fn);

// Writes bytes to path through a temporary file and a rename, so a reader never sees half a file.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace levelgen
