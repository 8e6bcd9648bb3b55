// A request target as it arrives: split, decoded, its tree or file keys and its query read.
// Whatever the bytes, a refusal carries a kind and a message, and what is accepted meets the
// tree's rules: keys allowed, at most 32 of them, no "." or ".." among file keys, limits in range.
#include "server/request_target.h"
#include "store/keys.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace request_target;

namespace {
void Require(bool ok) {
  if (!ok) std::abort();
}

void CheckKeys(const std::optional<std::vector<std::string>>& keys, const Refusal& why) {
  if (!keys) {
    Require(!why.kind.empty() && !why.message.empty());
    return;
  }
  Require(keys->size() <= store_keys::kMaxDepth);
  for (const auto& k : *keys) Require(!store_keys::KeyProblem(k));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Refusal why;
  auto target = ParseTarget(in, why);
  if (!target) {
    Require(!why.kind.empty());
    return 0;
  }
  Require(!target->path.empty() && target->path[0] == '/');
  Refusal a, b, c, d;
  CheckKeys(DbKeys(target->path, a), a);
  auto files = FileKeys(target->path.substr(1), b);
  CheckKeys(files, b);
  if (files) {
    Require(!files->empty());
    for (const auto& k : *files) Require(k != "." && k != "..");
  }
  bool hasQuery = false;
  if (auto q = DbQuery(target->query, hasQuery, c)) {
    if (q->limit != StoreQuery::Limit::None) Require(q->count >= 1 && q->count <= kMaxLimit);
    if (q->order == StoreQuery::Order::Child) Require(!store_keys::KeyProblem(q->child));
  }
  size_t max = 0;
  if (FileMax(target->query, 262144, max, d)) Require(max <= 262144);
  if (auto p = ParseContentPath(target->path)) Require(!p->index.empty());
  Require(JsonNesting(in, 40) <= 41);
  return 0;
}
