#include "content_checker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "contact_sheet.h"
#include "content_builder.h"
#include "level_planner.h"
#include "level_rules.h"
#include "photo_levels.h"
#include "platform/media/image_codec.h"
#include "template_file.h"
#include "variety_meter.h"

namespace fs = std::filesystem;

namespace levelgen {

namespace {

std::string PictureFile(const std::string& dir, const std::string& category, const char* type, int index) {
  for (const char* ext : {"jpg", "png"}) {
    const fs::path p = fs::path(dir) / category / type / (std::to_string(index) + "." + ext);
    if (fs::exists(p)) return p.string();
  }
  return "";
}

// JPEG blurs edges by a few levels, so pixel checks leave it some room: outside the areas the
// pictures may differ by encoding noise only, inside each area by clearly more.
constexpr double kOutsideTolerance = 2.0;
constexpr double kInsideFactor = 0.6;

void CheckScene(const CheckOptions& o, const std::string& category, const LevelTemplate& l, std::vector<std::string>& out) {
  if (!o.scenes || l.scene.empty() || (category != "Anime" && category != "Lifestyle")) return;
  const std::string where = category + " level " + std::to_string(l.index);
  LevelPlan plan;
  try {
    plan = LevelPlanner::Plan(category == "Anime" ? Style::Anime : Style::Lifestyle, l.index, o.seed);
  } catch (const std::exception& e) {
    out.push_back(where + ": cannot compose its scene again: " + e.what());
    return;
  }
  bool same = plan.original.theme == l.scene && plan.differences.size() == l.differences.size();
  for (size_t i = 0; same && i < l.differences.size(); ++i) {
    const Area& a = l.differences[i];
    const Area& b = plan.differences[i].area;
    same = a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
  }
  if (!same) {
    out.push_back(where + ": not what seed " + std::to_string(o.seed) + " makes; give check the seed it was made with (--seed)");
    return;
  }
  const std::vector<std::string> before = plan.original.Problems();
  for (const std::string& p : before) out.push_back(where + " Original: " + p);
  for (const std::string& p : plan.copy.Problems())
    if (std::find(before.begin(), before.end(), p) == before.end()) out.push_back(where + " Copy: " + p);
}

void CheckLevel(const std::string& dir, const std::string& category, const LevelTemplate& l, bool pixels,
                std::vector<std::string>& out) {
  const std::string where = category + " level " + std::to_string(l.index);
  if (l.width <= 0 || l.height <= 0) out.push_back(where + ": bad picture size in template");
  if (l.timeLimit <= 0) out.push_back(where + ": bad time limit " + std::to_string(l.timeLimit));
  if (l.differences.empty()) out.push_back(where + ": no differences");
  for (size_t i = 0; i < l.differences.size(); ++i) {
    const Area& a = l.differences[i];
    const std::string d = where + " difference " + std::to_string(i);
    if (a.x < 0 || a.y < 0 || a.x + a.w > l.width || a.y + a.h > l.height)
      out.push_back(d + ": area " + std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.w) + "x" +
                    std::to_string(a.h) + " lies outside the picture");
    if (a.w < LevelRules::kMinBoxSide || a.h < LevelRules::kMinBoxSide)
      out.push_back(d + ": area smaller than " + std::to_string(LevelRules::kMinBoxSide) + " pixels");
    for (size_t j = 0; j < i; ++j)
      if (a.ToBox().Near(l.differences[j].ToBox(), 0))
        out.push_back(d + ": overlaps difference " + std::to_string(j));
  }
  ImageData pics[2];
  bool loaded[2] = {false, false};
  const char* types[2] = {"Original", "Copy"};
  for (int t = 0; t < 2; ++t) {
    const std::string path = PictureFile(dir, category, types[t], l.index);
    if (path.empty()) {
      out.push_back(where + ": " + types[t] + " picture missing");
      continue;
    }
    try {
      pics[t] = DecodeImage(ReadFileBytes(path));
    } catch (const std::exception& e) {
      out.push_back(where + ": " + types[t] + " picture unreadable: " + e.what());
      continue;
    }
    if (pics[t].width != l.width || pics[t].height != l.height) {
      out.push_back(where + ": " + types[t] + " picture is " + std::to_string(pics[t].width) + "x" +
                    std::to_string(pics[t].height) + ", template says " + std::to_string(l.width) + "x" +
                    std::to_string(l.height));
      continue;
    }
    loaded[t] = true;
  }
  if (!pixels || !loaded[0] || !loaded[1]) return;
  for (size_t i = 0; i < l.differences.size(); ++i) {
    const double d = MeanDifference(pics[0], pics[1], l.differences[i]);
    if (d <= LevelRules::kMinMeanDifference * kInsideFactor)
      out.push_back(where + " difference " + std::to_string(i) + ": the pictures barely differ there");
  }
  double sum = 0;
  long n = 0;
  for (int y = 0; y < l.height; ++y)
    for (int x = 0; x < l.width; ++x) {
      bool inside = false;
      for (const Area& a : l.differences) inside = inside || a.Contains(x, y);
      if (inside) continue;
      const size_t p = (size_t(y) * l.width + x) * 4;
      for (int c = 0; c < 3; ++c) sum += std::abs(pics[0].rgba[p + c] - pics[1].rgba[p + c]);
      ++n;
    }
  if (n && sum / 3 / double(n) > kOutsideTolerance)
    out.push_back(where + ": the pictures differ outside the difference areas");
}

// Smallest distance in the order between two levels of the same scene, with the pair; 0 if no
// scene occurs twice.
struct SceneGap {
  int gap = 0, first = -1, second = -1;
  std::string scene;
};

SceneGap SmallestSceneGap(const CategoryTemplates& t) {
  SceneGap best;
  std::map<std::string, int> last;
  for (const LevelTemplate& l : t.levels) {
    if (l.scene.empty()) continue;
    const auto it = last.find(l.scene);
    if (it != last.end() && (best.gap == 0 || l.index - it->second < best.gap))
      best = {l.index - it->second, it->second, l.index, l.scene};
    last[l.scene] = l.index;
  }
  return best;
}

std::vector<std::string> CategoriesIn(const CheckOptions& o) {
  std::vector<std::string> categories = o.categories;
  if (categories.empty() && fs::is_directory(o.dir)) {
    for (const auto& e : fs::directory_iterator(o.dir))
      if (e.is_regular_file() && e.path().extension() == ".json") categories.push_back(e.path().stem().string());
    std::sort(categories.begin(), categories.end());
  }
  return categories;
}

std::string Fixed2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

std::vector<std::string> ContentChecker::Report(const CheckOptions& o) {
  std::vector<std::string> lines;
  for (const std::string& category : CategoriesIn(o)) {
    if (!PhotoLevels::SafeName(category)) continue;
    CategoryTemplates t;
    try {
      t = TemplateFile::Read((fs::path(o.dir) / (category + ".json")).string());
    } catch (const std::exception&) {
      continue;
    }
    std::map<std::string, int> counts;
    for (const LevelTemplate& l : t.levels)
      if (!l.scene.empty()) ++counts[l.scene];
    if (!counts.empty()) {
      std::string line = category + ": " + std::to_string(counts.size()) + " scenes:";
      for (const auto& [scene, n] : counts) line += " " + scene + " " + std::to_string(n);
      lines.push_back(line);
      const SceneGap g = SmallestSceneGap(t);
      lines.push_back(category + ": smallest gap between two levels of one scene: " +
                      (g.gap ? std::to_string(g.gap) + " (" + g.scene + ", levels " + std::to_string(g.first) + " and " +
                                   std::to_string(g.second) + ")"
                             : std::string("none repeats")));
    }
    if (!o.variety) continue;
    std::vector<VarietyMeter::Thumb> thumbs(t.levels.size());
    std::vector<char> ok(t.levels.size(), 0);
    ParallelFor(int(t.levels.size()), o.jobs, [&](int i) {
      const std::string path = PictureFile(o.dir, category, "Original", t.levels[size_t(i)].index);
      if (path.empty()) return;
      try {
        thumbs[size_t(i)] = VarietyMeter::Thumbnail(DecodeImage(ReadFileBytes(path)));
        ok[size_t(i)] = 1;
      } catch (const std::exception&) {
      }
    });
    std::vector<VarietyMeter::Thumb> read;
    std::vector<const LevelTemplate*> readLevels;
    for (size_t i = 0; i < thumbs.size(); ++i)
      if (ok[i]) read.push_back(std::move(thumbs[i])), readLevels.push_back(&t.levels[i]);
    if (read.size() < 2) {
      lines.push_back(category + ": layout likeness needs at least two pictures");
      continue;
    }
    std::vector<double> nearest = VarietyMeter::NearestLikeness(read);
    // The scenes whose levels look most alike, to know where more variety is needed.
    std::map<std::string, std::vector<double>> byScene;
    for (size_t i = 0; i < nearest.size(); ++i)
      if (!readLevels[i]->scene.empty()) byScene[readLevels[i]->scene].push_back(nearest[i]);
    std::vector<std::pair<double, std::string>> worst;
    for (const auto& [scene, v] : byScene) worst.push_back({VarietyMeter::Median(v), scene});
    std::sort(worst.rbegin(), worst.rend());
    if (!worst.empty()) {
      std::string line = category + ": most alike scenes (median likeness):";
      for (size_t i = 0; i < worst.size() && i < 8; ++i) line += " " + worst[i].second + " " + Fixed2(worst[i].first);
      lines.push_back(line);
    }
    std::sort(nearest.begin(), nearest.end());
    lines.push_back(category + ": layout likeness to the most alike other level over " + std::to_string(read.size()) +
                    " pictures: median " + Fixed2(VarietyMeter::Median(nearest)) + ", lowest " + Fixed2(nearest.front()) +
                    ", 90th percentile " + Fixed2(nearest[nearest.size() * 9 / 10]) + ", highest " + Fixed2(nearest.back()));
  }
  return lines;
}

std::vector<std::string> ContentChecker::Check(const CheckOptions& o) {
  std::vector<std::string> problems;
  std::vector<std::string> categories = o.categories;
  if (!fs::is_directory(o.dir)) return {o.dir + ": not a folder"};
  if (categories.empty()) {
    for (const auto& e : fs::directory_iterator(o.dir))
      if (e.is_regular_file() && e.path().extension() == ".json") categories.push_back(e.path().stem().string());
    std::sort(categories.begin(), categories.end());
    if (categories.empty()) return {o.dir + ": no template files"};
  }
  for (const std::string& category : categories) {
    if (!PhotoLevels::SafeName(category)) {
      problems.push_back("\"" + category + "\": not a category name");
      continue;
    }
    const std::string file = (fs::path(o.dir) / (category + ".json")).string();
    CategoryTemplates t;
    try {
      t = TemplateFile::Read(file);
    } catch (const std::exception& e) {
      problems.push_back(category + ": " + e.what());
      continue;
    }
    if (t.category != category) problems.push_back(category + ": template file names category \"" + t.category + "\"");
    std::vector<std::vector<std::string>> perLevel(t.levels.size());
    for (size_t i = 1; i < t.levels.size(); ++i)
      if (t.levels[i].index <= t.levels[i - 1].index)
        problems.push_back(category + ": level " + std::to_string(t.levels[i].index) + " out of order or repeated");
    ParallelFor(int(t.levels.size()), o.jobs, [&](int i) {
      CheckLevel(o.dir, category, t.levels[size_t(i)], o.pixels, perLevel[size_t(i)]);
      CheckScene(o, category, t.levels[size_t(i)], perLevel[size_t(i)]);
    });
    for (auto& lines : perLevel) problems.insert(problems.end(), lines.begin(), lines.end());
    const SceneGap g = SmallestSceneGap(t);
    if (g.gap && g.gap < kMinSceneGap)
      problems.push_back(category + ": scene " + g.scene + " at levels " + std::to_string(g.first) + " and " +
                         std::to_string(g.second) + ", closer than " + std::to_string(kMinSceneGap));
  }
  return problems;
}

}  // namespace levelgen
