/*
 * Builds a player record from JSON without failing on bad input: each reader writes its member
 * only when the key holds the expected type, so whatever it skips keeps its default.
 */
#include "backend/firebase_user_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace {
void Text(const nlohmann::json& v, const char* key, std::string& out) {
  auto it = v.find(key);
  if (it != v.end() && it->is_string()) out = it->get<std::string>();
}
void Int(const nlohmann::json& v, const char* key, int& out) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_number()) return;
  const double d = it->get<double>();
  if (it->is_number_integer()) {
    // Capped while still unsigned, because a value above the signed 64-bit range would turn
    // negative in the cast: 3000000000 ends as 2147483647.
    long long n = it->is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                 it->get<unsigned long long>(), std::numeric_limits<int>::max()))
                                           : it->get<long long>();
    out = static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  } else {
    // Clamping comes before the cast, which is undefined for a double outside int; fractions are
    // cut, so 2.9 gives 2.
    out = static_cast<int>(std::clamp<double>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
}
}  // namespace

FirebaseUserData FirebaseUserData::FromJson(const nlohmann::json& value) {
  FirebaseUserData d;
  if (!value.is_object()) return d;
  Text(value, "Name", d.Name);
  Text(value, "Email", d.Email);
  Text(value, "BackUpEmail", d.BackUpEmail);
  Text(value, "Country", d.Country);
  Int(value, "AvatarIndex", d.AvatarIndex);
  Int(value, "Score", d.Score);
  return d;
}
