#include "level_range.h"

#include <algorithm>
#include <stdexcept>

namespace levelgen {

namespace {
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

int Number(const std::string& s, const std::string& whole) {
  if (s.empty() || s.size() > 6 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw std::invalid_argument("bad level list \"" + whole + "\"");
  return std::stoi(s);
}
}  // namespace

std::vector<int> LevelRange::Parse(const std::string& text) {
  if (text == "none") return {};
  std::vector<int> out;
  for (const std::string& part : Split(text, ',')) {
    const size_t dash = part.find('-');
    if (dash == std::string::npos) {
      out.push_back(Number(part, text));
      continue;
    }
    const int a = Number(part.substr(0, dash), text), b = Number(part.substr(dash + 1), text);
    if (b < a) throw std::invalid_argument("bad level range \"" + part + "\"");
    for (int i = a; i <= b; ++i) out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Style> LevelRange::ParseCategories(const std::string& text) {
  std::vector<Style> out;
  for (const std::string& part : Split(text, ',')) {
    Style s;
    if (part == "Anime")
      s = Style::Anime;
    else if (part == "Lifestyle")
      s = Style::Lifestyle;
    else
      throw std::invalid_argument("unknown category \"" + part + "\" (Anime or Lifestyle)");
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

}  // namespace levelgen
