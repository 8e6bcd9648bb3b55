#pragma once
// The account rules the embedded backend and the server both hold to, so an address one accepts
// the other accepts too.
#include <string>

namespace account_rules {

// Addresses are matched without regard to ASCII case.
inline std::string Lower(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// One "@" with something on both sides, no blank or control byte, at most 254 bytes.
inline bool PlausibleEmail(const std::string& email) {
  size_t at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= email.size()) return false;
  if (email.find('@', at + 1) != std::string::npos) return false;
  for (char ch : email) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return email.size() <= 254;
}

}  // namespace account_rules
