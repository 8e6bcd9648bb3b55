#include "server/request_target.h"

#include "store/keys.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace request_target {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string_view> SplitOn(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t from = 0;
  while (true) {
    size_t at = text.find(sep, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return parts;
}

bool Refuse(Refusal& why, std::string kind, std::string message) {
  why = Refusal{std::move(kind), std::move(message)};
  return false;
}

// Decodes and checks each "/"-separated part of a raw path.
bool DecodeKeys(std::string_view raw, std::vector<std::string>& keys, Refusal& why) {
  for (std::string_view part : SplitOn(raw, '/')) {
    std::string key;
    if (!PercentDecode(part, key, false)) return Refuse(why, "bad_request", "a broken %-escape in the path");
    if (key.empty()) return Refuse(why, "invalid_key", "the path holds an empty key");
    if (key == "." || key == "..") return Refuse(why, "invalid_key", "the path may not hold \".\" or \"..\"");
    if (auto problem = store_keys::KeyProblem(key)) return Refuse(why, "invalid_key", *problem);
    keys.push_back(std::move(key));
    if (keys.size() > store_keys::kMaxDepth) {
      return Refuse(why, "too_deep", "the path is more than " + std::to_string(store_keys::kMaxDepth) + " levels deep");
    }
  }
  return true;
}

bool ParseCount(std::string_view text, size_t& out) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool PercentDecode(std::string_view in, std::string& out, bool plusIsSpace) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      if (i + 2 >= in.size()) return false;
      int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

std::optional<Target> ParseTarget(std::string_view target, Refusal& why) {
  if (target.empty() || target[0] != '/') {
    Refuse(why, "bad_request", "the request target must be a path starting with /");
    return std::nullopt;
  }
  if (target.find('#') != std::string_view::npos) {
    Refuse(why, "bad_request", "the request target may not hold a fragment");
    return std::nullopt;
  }
  for (char c : target) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) {
      Refuse(why, "bad_request", "the request target holds a byte that must be %-escaped");
      return std::nullopt;
    }
  }
  Target t;
  size_t q = target.find('?');
  t.path = std::string(target.substr(0, q));
  if (q == std::string_view::npos) return t;
  std::string_view query = target.substr(q + 1);
  if (query.empty()) return t;
  for (std::string_view pair : SplitOn(query, '&')) {
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string name, value;
    if (!PercentDecode(pair.substr(0, eq), name, true) ||
        (eq != std::string_view::npos && !PercentDecode(pair.substr(eq + 1), value, true))) {
      Refuse(why, "bad_request", "a broken %-escape in the query string");
      return std::nullopt;
    }
    t.query.emplace_back(std::move(name), std::move(value));
  }
  return t;
}

std::optional<std::vector<std::string>> DbKeys(std::string_view rawPath, Refusal& why) {
  constexpr std::string_view kSuffix = ".json";
  if (rawPath.size() < kSuffix.size() || rawPath.substr(rawPath.size() - kSuffix.size()) != kSuffix) {
    Refuse(why, "bad_request", "a database path ends in .json (the root is /db/.json)");
    return std::nullopt;
  }
  std::string_view inner = rawPath.substr(0, rawPath.size() - kSuffix.size());
  if (!inner.empty() && inner.front() == '/') inner.remove_prefix(1);
  if (!inner.empty() && inner.back() == '/') inner.remove_suffix(1);
  std::vector<std::string> keys;
  if (inner.empty()) return keys;
  if (!DecodeKeys(inner, keys, why)) return std::nullopt;
  return keys;
}

std::optional<std::vector<std::string>> FileKeys(std::string_view rawPath, Refusal& why) {
  if (!rawPath.empty() && rawPath.front() == '/') rawPath.remove_prefix(1);
  if (rawPath.empty()) {
    Refuse(why, "invalid_key", "a file path needs at least one key");
    return std::nullopt;
  }
  std::vector<std::string> keys;
  if (!DecodeKeys(rawPath, keys, why)) return std::nullopt;
  return keys;
}

std::optional<StoreQuery> DbQuery(const QueryPairs& query, bool& hasQuery, Refusal& why) {
  StoreQuery q;
  hasQuery = false;
  bool ordered = false;
  for (const auto& [name, value] : query) {
    if (name == "orderBy") {
      if (ordered) {
        Refuse(why, "bad_request", "orderBy is given twice");
        return std::nullopt;
      }
      ordered = true;
      nlohmann::json v = nlohmann::json::parse(value, nullptr, false);
      if (!v.is_string()) {
        Refuse(why, "bad_request", "orderBy takes a JSON string, such as \"Score\" or \"$key\" with the quotes");
        return std::nullopt;
      }
      std::string child = v.get<std::string>();
      if (child == "$key") {
        q.order = StoreQuery::Order::Key;
      } else if (auto problem = store_keys::KeyProblem(child)) {
        Refuse(why, "invalid_key", "orderBy: " + *problem);
        return std::nullopt;
      } else {
        q.order = StoreQuery::Order::Child;
        q.child = std::move(child);
      }
    } else if (name == "limitToFirst" || name == "limitToLast") {
      if (q.limit != StoreQuery::Limit::None) {
        Refuse(why, "bad_request", "give one of limitToFirst and limitToLast, once");
        return std::nullopt;
      }
      size_t n = 0;
      if (!ParseCount(value, n) || n < 1 || n > kMaxLimit) {
        Refuse(why, "bad_request", name + " takes a whole number from 1 to " + std::to_string(kMaxLimit));
        return std::nullopt;
      }
      q.limit = name == "limitToFirst" ? StoreQuery::Limit::First : StoreQuery::Limit::Last;
      q.count = n;
    } else {
      Refuse(why, "bad_request", "unknown query parameter \"" + store_keys::Printable(name) + "\"");
      return std::nullopt;
    }
    hasQuery = true;
  }
  return q;
}

bool FileMax(const QueryPairs& query, size_t cap, size_t& max, Refusal& why) {
  max = cap;
  bool seen = false;
  for (const auto& [name, value] : query) {
    if (name != "max" || seen) return Refuse(why, "bad_request", "a file read takes only ?max=N, once");
    seen = true;
    size_t n = 0;
    if (!ParseCount(value, n) || n < 1) return Refuse(why, "bad_request", "max takes a positive whole number");
    if (n < max) max = n;
  }
  return true;
}

std::optional<ContentPath> ParseContentPath(std::string_view rawPath) {
  if (!rawPath.empty() && rawPath.front() == '/') rawPath.remove_prefix(1);
  auto parts = SplitOn(rawPath, '/');
  if (parts.size() != 3) return std::nullopt;
  constexpr std::string_view kJpg = ".jpg";
  std::string_view last = parts[2];
  if (last.size() <= kJpg.size() || last.substr(last.size() - kJpg.size()) != kJpg) return std::nullopt;
  last.remove_suffix(kJpg.size());
  auto name = [](std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
      if (!NameChar(c)) return false;
    return true;
  };
  if (!name(parts[0]) || !name(parts[1]) || last.size() > 9) return std::nullopt;
  for (char c : last)
    if (c < '0' || c > '9') return std::nullopt;
  return ContentPath{std::string(parts[0]), std::string(parts[1]), std::string(last)};
}

size_t JsonNesting(std::string_view text, size_t limit) {
  size_t depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > limit) return deepest;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace request_target
