/*
 * Turns JSON level lists into templates and keeps them in one cache, keyed by category. The first
 * lookup of a category reads and parses its file; later ones use the cached result, even if that
 * read failed. Text can also be loaded directly in place of a cached entry, and clearing the cache
 * makes the next lookup read the file again.
 */
#include "gameplay/level_templates.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/resources/resources.h"

namespace {

struct Loaded {
  std::vector<LevelTemplate> levels;
  // Maps a level's own index to its position in levels. If an index repeats, the later level is
  // the one found by index, though both stay in the list.
  std::map<int, size_t> byIndex;
};

std::map<std::string, Loaded>& Cache() {
  static std::map<std::string, Loaded> cache;
  return cache;
}

bool Parse(const std::string& category, const std::string& text, Loaded& out) {
  try {
    auto doc = nlohmann::json::parse(text);
    for (const auto& lv : doc.at("levels")) {
      LevelTemplate t;
      t.index = lv.at("index").get<int>();
      t.width = lv.value("width", 1280);
      t.height = lv.value("height", 960);
      t.time_limit = lv.value("time_limit", 180);
      for (const auto& d : lv.at("differences")) {
        DifferenceTemplate s;
        // Without an index, a difference takes its position in the list, so the third one gets 2.
        s.index = d.value("index", static_cast<int>(t.differences.size()));
        s.shape = d.value("shape", std::string("ellipse")) == "rectangle" ? DifferenceTemplate::Shape::Rectangle
                                                                         : DifferenceTemplate::Shape::Ellipse;
        s.x = d.at("x").get<float>();
        s.y = d.at("y").get<float>();
        s.w = d.at("w").get<float>();
        s.h = d.at("h").get<float>();
        t.differences.push_back(s);
      }
      // Drops just this level, whereas a missing required key throws and loses the whole category.
      if (t.width <= 0 || t.height <= 0 || t.differences.empty()) {
        Log::Error("Level template " + category + " " + std::to_string(t.index) + " is unusable");
        continue;
      }
      out.byIndex[t.index] = out.levels.size();
      out.levels.push_back(std::move(t));
    }
    return true;
  } catch (const std::exception& e) {
    Log::Error("Level templates of " + category + " can't be read: " + e.what());
    out = {};
    return false;
  }
}

Loaded& Get(const std::string& category) {
  auto& cache = Cache();
  auto it = cache.find(category);
  if (it != cache.end()) return it->second;
  Loaded loaded;
  // The category names a file: plain names only.
  bool plain = !category.empty() && std::all_of(category.begin(), category.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_';
  });
  if (!plain) {
    Log::Error("Level templates of " + category + " are missing");
    return cache[category] = std::move(loaded);
  }
  std::string text = Resources::ReadText("levels/" + category + ".json");
  if (text.empty()) Log::Error("Level templates of " + category + " are missing");
  else Parse(category, text, loaded);
  return cache[category] = std::move(loaded);
}

}  // namespace

// The pointer leads into the cache, so it dangles once the category is reloaded or the cache is
// cleared.
const LevelTemplate* LevelTemplates::Find(const std::string& category, int index) {
  Loaded& l = Get(category);
  auto it = l.byIndex.find(index);
  return it == l.byIndex.end() ? nullptr : &l.levels[it->second];
}

const std::vector<LevelTemplate>& LevelTemplates::All(const std::string& category) { return Get(category).levels; }

bool LevelTemplates::LoadFromText(const std::string& category, const std::string& json) {
  Loaded loaded;
  bool ok = Parse(category, json, loaded);
  // Replaces the entry even when parsing failed, leaving the category empty.
  Cache()[category] = std::move(loaded);
  return ok;
}

void LevelTemplates::Clear() { Cache().clear(); }
