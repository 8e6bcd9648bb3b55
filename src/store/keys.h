#pragma once
// Keys and paths of the JSON tree: the rules a key must meet, and the stored form that makes the
// database's byte order the tree's key order.
//
// Key order: keys that read as 32-bit integers ("0", "-5", "42"; no leading zeros) come first, in
// numeric order, then every other key in byte order. The stored form keeps that order under plain
// byte comparison: an integer key becomes "\x01" and ten digits of (value + 2^31); control
// characters are refused in keys, so no other key starts below it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store_keys {

inline constexpr size_t kMaxKeyBytes = 768;
inline constexpr size_t kMaxDepth = 32;

// Why a key is refused (empty, too long, not UTF-8, holding . $ # [ ] / or a control character),
// or nothing.
std::optional<std::string> KeyProblem(std::string_view key);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. A stored text that
// is not would make every read of the tree around it fail as JSON.
bool ValidUtf8(std::string_view text);

// "/a/b/c", "a/b", "/" or "": the keys from the root. Leading and trailing slashes are dropped;
// an empty key inside ("a//b") is refused. Throws StoreError (BadKey or TooDeep).
std::vector<std::string> SplitPath(std::string_view path);
std::string JoinPath(const std::vector<std::string>& keys);  // "/a/b"; "/" for the root

std::string StoredKey(std::string_view key);
std::string KeyFromStored(std::string_view stored);
// The stored path of a node: "" for the root, else "/" before each stored key.
std::string StoredPath(const std::vector<std::string>& keys);

// The tree's key order (the order of StoredKey under byte comparison).
bool KeyLess(std::string_view a, std::string_view b);

// A key shown in a message: printable bytes as they are, others as \xNN, long keys shortened.
std::string Printable(std::string_view key);

// Any text as one key: the bytes a key may not hold (and "%") written as %XX.
std::string AsKey(std::string_view text);

}  // namespace store_keys
