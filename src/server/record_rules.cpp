#include "server/record_rules.h"

#include "store/keys.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace record_rules {

using nlohmann::json;

namespace {

bool Int32(const json& v, int64_t low) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
  const int64_t n = v.get<int64_t>();
  return n >= low && n <= INT32_MAX;
}

size_t Depth(const json& v) {
  if (!v.is_structured()) return 0;
  size_t deepest = 0;
  for (const auto& [k, c] : v.items()) deepest = std::max(deepest, Depth(c));
  return deepest + 1;
}

bool ShortText(const json& v) { return v.is_string() && v.get_ref<const std::string&>().size() <= kMaxTextBytes; }

}  // namespace

std::optional<std::string> ValueProblem(const json& value) {
  if (value.is_string()) {
    if (!store_keys::ValidUtf8(value.get_ref<const std::string&>())) return std::string("a text is not valid UTF-8");
  } else if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return std::string("a whole number is at most 9223372036854775807");
  } else if (value.is_structured()) {
    for (const auto& [k, v] : value.items())
      if (auto p = ValueProblem(v)) return p;
  }
  return std::nullopt;
}

std::optional<std::string> FieldProblem(const std::string& field, const json& value) {
  static const std::set<std::string> kTexts = {"Name", "Email", "BackUpEmail", "Country"};
  if (value.is_null()) return std::nullopt;
  const std::string name = store_keys::Printable(field);
  if (field == "Score") {
    if (!Int32(value, 0)) return "Score is a whole number from 0 to 2147483647";
  } else if (field == "AvatarIndex") {
    if (!Int32(value, INT32_MIN)) return "AvatarIndex is a 32-bit whole number";
  } else if (kTexts.count(field)) {
    if (!ShortText(value)) return name + " is a text of at most " + std::to_string(kMaxTextBytes) + " bytes";
  }
  return std::nullopt;
}

std::string NameOf(const json& record) {
  if (!record.is_object()) return "";
  auto it = record.find("Name");
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

json Apply(json record, const std::vector<std::string>& below, const json& value) {
  if (below.empty()) return value;
  json* at = &record;
  for (size_t i = 0; i + 1 < below.size(); ++i) {
    if (!at->is_object()) *at = json::object();
    at = &(*at)[below[i]];
  }
  if (!at->is_object()) *at = json::object();
  if (value.is_null()) at->erase(below.back());
  else (*at)[below.back()] = value;
  return record;
}

std::optional<Problem> WriteProblem(const json& current, const std::vector<std::string>& below, const json& value,
                                        size_t maxBytes) {
  const json next = Apply(current, below, value);
  if (!next.is_null() && !next.is_object()) return Problem{false, "a player record is an object"};
  if (next.is_object()) {
    if (below.empty()) {
      for (const auto& [k, v] : next.items())
        if (auto p = FieldProblem(k, v)) return Problem{false, *p};
    } else if (auto p = FieldProblem(below[0], next.contains(below[0]) ? next[below[0]] : json())) {
      return Problem{false, *p};
    }
    const size_t depth = Depth(next);
    if (depth > kMaxDepth && depth > Depth(current))
      return Problem{false, "a player record nests at most " + std::to_string(kMaxDepth) + " levels of objects"};
    const size_t before = current.is_object() ? current.size() : 0;
    if (next.size() > kMaxFields && next.size() > before)
      return Problem{true, "a player record holds at most " + std::to_string(kMaxFields) + " fields"};
  }
  const size_t size = next.dump(-1, ' ', false, json::error_handler_t::replace).size();
  const size_t was = current.is_null() ? 0 : current.dump(-1, ' ', false, json::error_handler_t::replace).size();
  if (size > maxBytes && size > was)
    return Problem{true, "a player record is at most " + std::to_string(maxBytes) + " bytes of JSON"};
  return std::nullopt;
}

}  // namespace record_rules
