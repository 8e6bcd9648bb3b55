#pragma once
// What a device may store in its own player record ("/UsersNew/{its id}"): each field's type and
// size, and the size of the whole record. Pure functions over JSON, so they can be tested alone.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace record_rules {

inline constexpr size_t kMaxTextBytes = 256;
inline constexpr size_t kMaxFields = 32;
// Levels of objects, the record's own included: each stored row keeps its whole path, so a deep
// chain of long keys would cost far more than its JSON text.
inline constexpr size_t kMaxDepth = 3;

// Why a value from a device cannot be stored anywhere (a text that is not UTF-8, a whole number
// past 2^63 - 1), or nothing.
std::optional<std::string> ValueProblem(const nlohmann::json& value);

// Why one field of a player record may not hold `value` (a removal always may), or nothing.
// "Score" and "AvatarIndex" are 32-bit whole numbers (a score not below 0: no other kind of value
// may sort above the numbers of the board), "Name", "Email", "BackUpEmail" and "Country" short
// texts; any other field is bounded only by the record's size.
std::optional<std::string> FieldProblem(const std::string& field, const nlohmann::json& value);

// The display name a record holds for the uniqueness of names: its "Name" when that is a
// non-empty text, else "".
std::string NameOf(const nlohmann::json& record);

// `record` with `value` written at `below` (keys under the record; empty: the whole record).
nlohmann::json Apply(nlohmann::json record, const std::vector<std::string>& below, const nlohmann::json& value);

// Why a write of `value` at `below` turns the record `current` into one that may not be kept:
// a field refused above, more than kMaxFields fields, deeper than kMaxDepth, or more than
// `maxBytes` of JSON text. A
// write that leaves a record no larger than it was is not refused for its size.
struct Problem {
  bool tooLarge = false;  // the record's size or field count, else a field's value
  std::string message;
};
std::optional<Problem> WriteProblem(const nlohmann::json& current, const std::vector<std::string>& below,
                                        const nlohmann::json& value, size_t maxBytes);

}  // namespace record_rules
