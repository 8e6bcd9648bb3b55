/*
 * Converts a category's levels between memory and JSON text, and moves that text to and from disk.
 * Write builds the text with ToJson, and Read hands the whole file to FromJson. The two converters
 * must agree on key names and shape names, since a key missing from the text makes FromJson throw,
 * except for the optional scene. Failures to open, parse or match the expected form surface as
 * std::runtime_error.
 */
#include "template_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace levelgen {

bool LevelTemplate::operator==(const LevelTemplate& o) const {
  // The sizes are compared here so that the loop below can index both lists with one counter.
  // Order counts: the same areas listed in another order make the levels unequal.
  if (index != o.index || scene != o.scene || width != o.width || height != o.height || timeLimit != o.timeLimit ||
      differences.size() != o.differences.size())
    return false;
  for (size_t i = 0; i < differences.size(); ++i) {
    const Area &a = differences[i], &b = o.differences[i];
    if (a.shape != b.shape || a.x != b.x || a.y != b.y || a.w != b.w || a.h != b.h) return false;
  }
  return true;
}

std::string TemplateFile::ToJson(const CategoryTemplates& t) {
  nlohmann::ordered_json root;
  root["category"] = t.category;
  root["levels"] = nlohmann::ordered_json::array();
  for (const LevelTemplate& l : t.levels) {
    nlohmann::ordered_json lv;
    lv["index"] = l.index;
    // An empty scene is left out, and FromJson then keeps the default empty string, so the level
    // still compares equal after a round trip.
    if (!l.scene.empty()) lv["scene"] = l.scene;
    lv["width"] = l.width;
    lv["height"] = l.height;
    lv["time_limit"] = l.timeLimit;
    lv["differences"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < l.differences.size(); ++i) {
      const Area& a = l.differences[i];
      nlohmann::ordered_json d;
      d["index"] = int(i);
      d["shape"] = ShapeName(a.shape);
      d["x"] = a.x;
      d["y"] = a.y;
      d["w"] = a.w;
      d["h"] = a.h;
      lv["differences"].push_back(d);
    }
    root["levels"].push_back(lv);
  }
  return root.dump() + "\n";
}

CategoryTemplates TemplateFile::FromJson(const std::string& text) {
  CategoryTemplates t;
  try {
    const nlohmann::json root = nlohmann::json::parse(text);
    t.category = root.at("category").get<std::string>();
    for (const auto& lv : root.at("levels")) {
      LevelTemplate l;
      l.index = lv.at("index").get<int>();
      if (lv.contains("scene")) l.scene = lv.at("scene").get<std::string>();
      l.width = lv.at("width").get<int>();
      l.height = lv.at("height").get<int>();
      l.timeLimit = lv.at("time_limit").get<int>();
      for (const auto& d : lv.at("differences")) {
        // The stored index must equal the number of differences already read: 0, then 1, then 2. A
        // gap, a duplicate or a swap is refused.
        if (d.at("index").get<int>() != int(l.differences.size()))
          throw std::runtime_error("level " + std::to_string(l.index) + ": differences out of order");
        Area a;
        const std::string shape = d.at("shape").get<std::string>();
        if (shape == "ellipse")
          a.shape = Shape::Ellipse;
        else if (shape == "rectangle")
          a.shape = Shape::Rectangle;
        else
          throw std::runtime_error("unknown shape \"" + shape + "\"");
        a.x = d.at("x").get<int>();
        a.y = d.at("y").get<int>();
        a.w = d.at("w").get<int>();
        a.h = d.at("h").get<int>();
        l.differences.push_back(a);
      }
      t.levels.push_back(l);
    }
  } catch (const nlohmann::json::exception& e) {
    // Missing keys and wrong types arrive here as well as syntax errors; the runtime_errors thrown
    // above are not json exceptions and pass through unchanged.
    throw std::runtime_error(std::string("bad template file: ") + e.what());
  }
  return t;
}

void TemplateFile::Write(const std::string& path, const CategoryTemplates& t) {
  // Serialized before the file is opened, because opening truncates it: if ToJson throws, the old
  // contents survive.
  const std::string text = ToJson(t);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(text.data(), std::streamsize(text.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

CategoryTemplates TemplateFile::Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  // An empty file yields empty text, which the parser rejects, so it ends as a "bad template file"
  // error.
  ss << f.rdbuf();
  return FromJson(ss.str());
}

}  // namespace levelgen
