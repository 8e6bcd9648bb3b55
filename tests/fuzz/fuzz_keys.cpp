// Paths and keys: whatever the bytes, SplitPath either refuses them with a StoreError or gives keys
// that every rule accepts, whose stored form reads back and orders as the tree's key order.
#include "store/keys.h"
#include "store/store_error.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace store_keys;

namespace {
void Require(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> keys;
  try {
    keys = SplitPath(in);
  } catch (const StoreError&) {
    return 0;
  }
  Require(keys.size() <= kMaxDepth);
  for (const auto& k : keys) {
    Require(!KeyProblem(k));
    Require(KeyFromStored(StoredKey(k)) == k);
  }
  Require(SplitPath(JoinPath(keys)) == keys);
  std::string stored = StoredPath(keys);
  Require(keys.empty() ? stored.empty() : stored[0] == '/');
  // Neighbouring keys: the stored form's byte order is KeyLess, both ways.
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const auto &a = keys[i], &b = keys[i + 1];
    Require(KeyLess(a, b) == (StoredKey(a) < StoredKey(b)));
    Require(!(KeyLess(a, b) && KeyLess(b, a)));
  }
  (void)Printable(in);
  return 0;
}
