#include "store/keys.h"

#include "store/store_error.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace store_keys {

namespace {

constexpr char kIntMark = '\x01';
constexpr int64_t kIntOffset = int64_t{1} << 31;

// The value of a key written as a canonical 32-bit integer: "0", or an optional minus and digits
// without a leading zero. "-0", "007" and "+1" are ordinary keys.
std::optional<int32_t> IntKey(std::string_view key) {
  if (key.empty() || key.size() > 11) return std::nullopt;
  size_t digits = key[0] == '-' ? 1 : 0;
  if (digits == key.size()) return std::nullopt;
  if (key[digits] == '0' && (key.size() > digits + 1 || digits == 1)) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (ec != std::errc() || end != key.data() + key.size()) return std::nullopt;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::string Printable(std::string_view key) {
  // Messages go out as JSON text: bytes that are not UTF-8 are shown escaped, and a long key is
  // cut where a character starts.
  const bool utf8 = ValidUtf8(key);
  std::string out;
  size_t i = 0;
  for (; i < key.size() && i < 64; ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (utf8)
    while (!out.empty() && i < key.size() && (static_cast<unsigned char>(key[i]) & 0xc0) == 0x80) {
      out.pop_back();
      --i;
    }
  if (key.size() > i) out += "...";
  return out;
}

bool ValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) len = 2;
    else if (c == 0xe0) len = 3, lo = 0xa0;
    else if (c == 0xed) len = 3, hi = 0x9f;
    else if (c >= 0xe1 && c <= 0xef) len = 3;
    else if (c == 0xf0) len = 4, lo = 0x90;
    else if (c >= 0xf1 && c <= 0xf3) len = 4;
    else if (c == 0xf4) len = 4, hi = 0x8f;
    else return false;
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t j = 2; j < len; ++j)
      if (p[i + j] < 0x80 || p[i + j] > 0xbf) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> KeyProblem(std::string_view key) {
  if (key.empty()) return std::string("a key may not be empty");
  if (key.size() > kMaxKeyBytes) {
    return "key \"" + Printable(key) + "\" is " + std::to_string(key.size()) + " bytes long, more than " +
           std::to_string(kMaxKeyBytes);
  }
  if (!ValidUtf8(key)) return "key \"" + Printable(key) + "\" is not valid UTF-8";
  for (char ch : key) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return "key \"" + Printable(key) + "\" holds a control character";
    switch (ch) {
      case '.': case '$': case '#': case '[': case ']': case '/':
        return "key \"" + Printable(key) + "\" holds '" + std::string(1, ch) +
               "'; keys may not hold . $ # [ ] or /";
      default: break;
    }
  }
  return std::nullopt;
}

std::vector<std::string> SplitPath(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::vector<std::string> keys;
  if (path.empty()) return keys;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string_view key = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (auto problem = KeyProblem(key)) {
      throw StoreError(StoreError::Kind::BadKey, "path \"" + Printable(path) + "\": " + *problem);
    }
    keys.emplace_back(key);
    if (keys.size() > kMaxDepth) {
      throw StoreError(StoreError::Kind::TooDeep, "path \"" + Printable(path) + "\" is deeper than " +
                                                      std::to_string(kMaxDepth) + " levels");
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return keys;
}

std::string JoinPath(const std::vector<std::string>& keys) {
  if (keys.empty()) return "/";
  std::string out;
  for (const auto& k : keys) {
    out += '/';
    out += k;
  }
  return out;
}

std::string StoredKey(std::string_view key) {
  if (auto value = IntKey(key)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%010lld", kIntMark, static_cast<long long>(*value + kIntOffset));
    return buf;
  }
  return std::string(key);
}

std::string KeyFromStored(std::string_view stored) {
  if (stored.empty() || stored[0] != kIntMark) return std::string(stored);
  int64_t biased = 0;
  std::from_chars(stored.data() + 1, stored.data() + stored.size(), biased);
  return std::to_string(biased - kIntOffset);
}

std::string StoredPath(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) {
    out += '/';
    out += StoredKey(k);
  }
  return out;
}

bool KeyLess(std::string_view a, std::string_view b) { return StoredKey(a) < StoredKey(b); }

std::string AsKey(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || ch == '.' || ch == '$' || ch == '#' || ch == '[' || ch == ']' || ch == '/' ||
        ch == '%') {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace store_keys
