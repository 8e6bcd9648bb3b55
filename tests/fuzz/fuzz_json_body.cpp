// A request body as the server takes it: JSON text parsed, then normalized for a path of some
// depth. Either a StoreError refuses it or the result is what the store keeps: no arrays, no
// nulls or empty objects inside, every key allowed, within the depth, and normalized already.
#include "store/json_store.h"
#include "store/keys.h"

#include <cstdint>
#include <cstdlib>

using json = nlohmann::json;

namespace {
void Require(bool ok) {
  if (!ok) std::abort();
}

void Check(const json& v, size_t depth) {
  Require(!v.is_array() && !v.is_binary());
  if (!v.is_object()) return;
  Require(!v.empty());
  Require(depth < store_keys::kMaxDepth);
  for (const auto& [k, c] : v.items()) {
    Require(!store_keys::KeyProblem(k));
    Require(!c.is_null());
    Check(c, depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t depth = data[0] % 34;
  json value = json::parse(data + 1, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  json out;
  try {
    out = JsonStore::Normalize(value, depth);
  } catch (const StoreError&) {
    return 0;
  }
  Check(out, depth);
  Require(JsonStore::Normalize(out, depth) == out);
  (void)out.dump();
  return 0;
}
