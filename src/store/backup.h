#pragma once
// Backups of a store, and of a data folder, as one SQLite file whatever the store: the tree's
// `node` table (docs/backend.md) and a `backup_info` table naming the format and what was backed
// up. A backup of a PostgreSQL store restores into SQLite and back.
//
// A backup is one consistent snapshot, taken while writers go on: on SQLite the online backup API
// (one read transaction), on PostgreSQL the whole tree read by one statement. A restore replaces
// the whole store, `~server` included, in one transaction: a running server's callers see the
// old data or the restored data, never a mix. Secrets are copied as they are stored (hashes).
#include "store/json_store.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace store_backup {

// What a backup holds: a server's store, or a data folder (its database with the accounts, its
// file store and its few files).
inline constexpr const char* kServer = "server";
inline constexpr const char* kDataFolder = "data folder";

// A file that is not a backup, a damaged one, or one of the other kind.
class BackupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a backup of the store at `url` ("sqlite:FILE", a path, or "postgresql://...") to
// `file`, replacing it only once the backup is complete. Throws StoreError or BackupError.
void BackupStore(std::string_view url, const std::string& file);

// Checks that `file` is a whole backup and returns its kind (kServer or kDataFolder).
std::string CheckBackup(const std::string& file);

// The whole tree of a server's backup, `~server` included (null when empty). The file is left
// as it was.
nlohmann::json ReadServerBackup(const std::string& file);

// Replaces everything in `store` by the server's backup in `file`, in one transaction.
void RestoreStore(JsonStore& store, const std::string& file);

// A data folder: backend.sqlite (tree and accounts, online), the file store's objects and the
// files that name this install (remote_config.toml, device_id, messaging_token). The device's
// secret for a game server is not carried: it is kept in the clear.
void BackupDataFolder(const std::string& dir, const std::string& file);
// Replaces the data folder's tree and accounts in one transaction, then its file store's objects
// (removing those not in the backup) and the named files. The game should not run meanwhile.
void RestoreDataFolder(const std::string& dir, const std::string& file);

}  // namespace store_backup
