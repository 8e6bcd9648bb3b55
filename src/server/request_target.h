#pragma once
// Reading a request's target: the path, its keys and the query string. Pure functions over text
// (no I/O, no store), so they can be tested and fuzzed alone. Keys follow the tree's rules
// (store/keys.h); a refusal names the part and the reason.
#include "store/json_store.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace request_target {

// Why a target was refused: an error kind of the API ("bad_request", "invalid_key", "too_deep")
// and a message for people.
struct Refusal {
  std::string kind;
  std::string message;
};

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

struct Target {
  std::string path;   // as sent, still percent-encoded; always starts with "/"
  QueryPairs query;   // decoded names and values, in the order sent
};

// "%41" -> "A"; with plusIsSpace (query strings) "+" -> " ". False for a broken escape.
bool PercentDecode(std::string_view in, std::string& out, bool plusIsSpace);

// Splits "/db/x.json?orderBy=%22Score%22" at "?" and decodes the query. A target must be an
// absolute path ("*" and absolute URLs are refused), without a fragment.
std::optional<Target> ParseTarget(std::string_view target, Refusal& why);

// The keys of a tree path below a prefix: "/UsersNew/Top%20Score%201.json" -> {"UsersNew",
// "Top Score 1"}; "/.json" is the root (no keys). Every key decoded and checked; at most 32 keys.
std::optional<std::vector<std::string>> DbKeys(std::string_view rawPath, Refusal& why);

// The keys of a file path: "UsersNew/abc" -> {"UsersNew", "abc"}: at least one key, no empty key,
// no "." or "..", each a key by the tree's rules.
std::optional<std::vector<std::string>> FileKeys(std::string_view rawPath, Refusal& why);

// orderBy ("\"Score\"" or "\"$key\"", JSON strings), limitToFirst, limitToLast (1..10000).
// Any other parameter is refused.
inline constexpr size_t kMaxLimit = 10000;
std::optional<StoreQuery> DbQuery(const QueryPairs& query, bool& hasQuery, Refusal& why);

// "?max=N" of a file read: `max` becomes the smaller of N and `cap` (cap when absent). N must be a
// positive decimal number; any other parameter is refused.
bool FileMax(const QueryPairs& query, size_t cap, size_t& max, Refusal& why);

// A level picture: "Anime/Original/12.jpg" -> category, type, index. Names are letters, digits,
// "-" and "_"; the index is decimal digits. Anything else is not a picture.
struct ContentPath {
  std::string category, type, index;
};
std::optional<ContentPath> ParseContentPath(std::string_view rawPath);

// How deeply arrays and objects nest in JSON text (strings skipped), without parsing it; stops
// counting past `limit`. Lets a body be refused as too deep before a parser recurses into it.
size_t JsonNesting(std::string_view text, size_t limit);

}  // namespace request_target
