#pragma once
// Display names are unique among players. The game checks a name against every record before it
// saves one, but a device can skip that check, so the server keeps an index of the names in use:
// "~server/names/{name as a key}" holds the device id whose record has that name. Names compare
// as the game compares them: exactly, letter case included. The seed entries of the board are
// the server's own and hold no names in the index; empty names are not indexed, nor is the
// placeholder every new device's record holds until its player picks a name.
#include "store/json_store.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace name_index {

// The name the game writes into each new device's placeholder record.
inline constexpr const char* kPlaceholder = "Name";

// The index entry of a name. Empty for a name that cannot be a key (only the operator can store
// one that long); such a name is not indexed.
std::string EntryPath(const std::string& name);

// The path of a device's record and of its Name.
std::string RecordPath(const std::string& device);
std::string NamePath(const std::string& device);

// Makes `device` the holder of `name` unless another player's record has it (an entry whose
// device no longer has that name, the operator having changed or removed the record, is free). False when another
// player holds it (or the entry kept changing).
bool Claim(JsonStore& store, const std::string& device, const std::string& name);

// Gives every player record's name that has no entry yet one (records stored before the index, or
// written by the operator over the whole tree). Reads the keys and names of "/UsersNew"; returns
// how many entries it wrote.
size_t Build(JsonStore& store);

// After an operator's write at `keys` (which is not checked): entries for the names it stored,
// the name `before` of a single record it replaced released. Cheap for one record; a write of the
// whole players node claims each record's name.
void AfterOperatorWrite(JsonStore& store, const std::vector<std::string>& keys, const nlohmann::json& value,
                        const std::string& before);

// The name of the record the operator's write at `keys` touches, read before the write ("" for
// none or for a write of many records).
std::string NameBeforeOperatorWrite(JsonStore& store, const std::vector<std::string>& keys);

}  // namespace name_index
