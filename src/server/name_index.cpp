#include "server/name_index.h"

#include "server/record_rules.h"
#include "server/weekly_job.h"
#include "store/keys.h"

namespace name_index {

using nlohmann::json;

namespace {

// The name as one key: the bytes keys may not hold (and "%") as %XX, so distinct names stay
// distinct keys.
std::string NameKey(const std::string& name) { return store_keys::AsKey(name); }

bool IsPlayer(const std::string& key) { return !server::WeeklyJob::IsSeedKey(key); }

}  // namespace

std::string EntryPath(const std::string& name) {
  const std::string key = NameKey(name);
  if (name.empty() || name == kPlaceholder || store_keys::KeyProblem(key)) return "";
  return store_keys::JoinPath({"~server", "names", key});
}

std::string RecordPath(const std::string& device) { return store_keys::JoinPath({"UsersNew", device}); }
std::string NamePath(const std::string& device) { return store_keys::JoinPath({"UsersNew", device, "Name"}); }

bool Claim(JsonStore& store, const std::string& device, const std::string& name) {
  const std::string entry = EntryPath(name);
  if (entry.empty()) return true;
  for (int attempt = 0; attempt < 10; ++attempt) {
    json holder = store.Get(entry);
    if (holder == json(device)) return true;
    std::vector<JsonStore::PathValue> expected{{entry, holder}};
    if (holder.is_string() && !store_keys::KeyProblem(holder.get<std::string>())) {
      const std::string other = holder.get<std::string>();
      json holderName = store.Get(NamePath(other));
      if (holderName == json(name) && IsPlayer(other)) return false;
      // The holder's name is part of the bargain: it may be taking the name back right now.
      expected.push_back({NamePath(other), holderName});
    }
    if (store.Apply(expected, {{entry, device}})) return true;
  }
  return false;
}

size_t Build(JsonStore& store) {
  size_t made = 0;
  for (const auto& key : store.ChildKeys("/UsersNew")) {
    if (!IsPlayer(key)) continue;
    const std::string name = record_rules::NameOf(json{{"Name", store.Get(NamePath(key))}});
    const std::string entry = EntryPath(name);
    if (entry.empty() || store.Get(entry) == json(key)) continue;
    if (Claim(store, key, name)) ++made;
  }
  return made;
}

std::string NameBeforeOperatorWrite(JsonStore& store, const std::vector<std::string>& keys) {
  if (keys.size() < 2 || keys[0] != "UsersNew" || !IsPlayer(keys[1])) return "";
  if (keys.size() > 2 && keys[2] != "Name") return "";
  return record_rules::NameOf(json{{"Name", store.Get(NamePath(keys[1]))}});
}

void AfterOperatorWrite(JsonStore& store, const std::vector<std::string>& keys, const json& value,
                        const std::string& before) {
  if (keys.empty()) {
    if (value.is_object() && value.contains("UsersNew")) AfterOperatorWrite(store, {"UsersNew"}, value["UsersNew"], "");
    return;
  }
  if (keys[0] != "UsersNew") return;
  if (keys.size() == 1) {
    if (!value.is_object()) return;
    for (const auto& [device, record] : value.items())
      if (IsPlayer(device)) Claim(store, device, record_rules::NameOf(record));
    return;
  }
  if (!IsPlayer(keys[1]) || (keys.size() > 2 && keys[2] != "Name")) return;
  const std::string& device = keys[1];
  const std::string now = record_rules::NameOf(json{{"Name", store.Get(NamePath(device))}});
  if (now == before) return;
  if (const std::string old = EntryPath(before); !old.empty()) store.CompareAndSet(old, device, nullptr);
  if (!now.empty()) Claim(store, device, now);
}

}  // namespace name_index
