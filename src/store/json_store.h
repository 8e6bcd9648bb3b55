#pragma once
// A JSON tree kept in SQLite (WAL) or PostgreSQL: values by path, pushed children, ordered
// queries and compare-and-set. One row per node, leaves and objects alike (docs/backend.md shows
// the table);
// a node without children does not exist, so writing null or {} removes it and every parent left
// empty. Arrays are stored as objects keyed "0", "1", ... and read back as such objects.
//
// Thread-safe. On SQLite each call runs alone on this store's connection; on PostgreSQL calls run
// side by side on a small pool of connections. Several stores (threads, processes, servers) may
// open one database; every write is one database transaction.
#include "store/board_rank.h"
#include "store/store_error.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store_cache {
class ReadCache;
}

struct StoreQuery {
  enum class Order { Key, Child };
  enum class Limit { None, First, Last };
  Order order = Order::Key;
  // Order::Child: the children are ordered by the value of their child of this name: children
  // without it first, then false, true, numbers ascending, strings, objects; ties by key.
  std::string child;
  Limit limit = Limit::None;
  size_t count = 0;
};

struct StoreChild {
  std::string key;
  nlohmann::json value;
};

class JsonStore {
 public:
  struct Options {
    // FULL: a committed write survives a power cut; NORMAL: it survives a killed process.
    bool fullSync = true;
    int busyTimeoutMs = 10000;
    // PostgreSQL: connections opened at most, so that many calls run at once and durable
    // commits of concurrent writers share one flush of the log.
    int connections = 8;
    // Concurrent writes through the stores of one process on one database share a transaction
    // and its sync (write_group.h); each call still returns only once its write is committed.
    bool groupCommit = false;
    // How long a batch's leader waits for the batch to fill, after a batch of several writes.
    int groupWaitUs = 200;
    // SQLite: bytes of the file read through a memory map (0: none). A connection drops its whole
    // map whenever another one has committed, so a store among many busy connections is better
    // off without.
    long long mmapBytes = 1LL << 30;
    // GetCached and the top of a board (the last few children by a child) keep what they read
    // for this long (0: they read anew each time). Writes through this process's stores on the
    // database drop the copies they change at once (read_cache.h); other processes' writes are
    // seen once a copy is this old.
    int readCacheMs = 0;
  };

  // "sqlite:FILE" or a plain path: the SQLite store in that file. "postgresql://..." or
  // "postgres://...": the store in that PostgreSQL database (libpq's URL form); the table is made
  // at first open. Throws StoreError (Storage).
  static std::unique_ptr<JsonStore> Open(std::string_view url);
  static std::unique_ptr<JsonStore> Open(std::string_view url, Options options);

  // Opens or creates the file. Throws StoreError (Storage).
  explicit JsonStore(const std::string& file);
  JsonStore(const std::string& file, Options options);
  ~JsonStore();
  JsonStore(const JsonStore&) = delete;
  JsonStore& operator=(const JsonStore&) = delete;

  // Every call below throws StoreError: BadKey or TooDeep for a refused path or key, BadValue for
  // a value that cannot be stored, Storage when the file fails. Nothing is written then.

  // The value at the path; null when nothing is there.
  nlohmann::json Get(std::string_view path);
  // Get, through the process's copies when Options::readCacheMs allows.
  nlohmann::json GetCached(std::string_view path);
  // The children of the node at the path, in the query's order, limits applied. The top of a
  // board (ReadCache::Keeps) comes through the process's copies when Options::readCacheMs allows.
  std::vector<StoreChild> Query(std::string_view path, const StoreQuery& query);
  // Query as stored now, never through a copy: for answers that must not miss another
  // process's latest writes.
  std::vector<StoreChild> QueryStored(std::string_view path, const StoreQuery& query);
  // The keys of the node's children in key order, none of their values read.
  std::vector<std::string> ChildKeys(std::string_view path);
  // Replaces the value at the path (null or {} removes it). Parents that hold a primitive become
  // objects.
  void Set(std::string_view path, const nlohmann::json& value);
  void Remove(std::string_view path);
  // Writes value under a new pushed key (push_keys.h) and returns that key.
  std::string Push(std::string_view path, const nlohmann::json& value);

  // Atomically: when the value at the path equals `expected` (null for nothing there), writes
  // `desired` and returns true. `current` (may be null) receives the value found.
  bool CompareAndSet(std::string_view path, const nlohmann::json& expected, const nlohmann::json& desired,
                     nlohmann::json* current = nullptr);

  // Read, update, write. `update` gets the current value (null for nothing) and returns the new
  // value, or nothing to give up. It may run several times; it must not call this store.
  // SQLite: compare-and-set, again from the value found while another writer got there first, at
  // most maxAttempts times. PostgreSQL: the path's lock is held from the read to the write, so
  // writers of one path queue and none starves; the update runs again only after a deadlock, or
  // once when it removes the value (which takes the parent's lock as well).
  struct TransactionResult {
    bool committed = false;
    nlohmann::json value;  // the value at the path when the transaction ended
  };
  using TransactionUpdate = std::function<std::optional<nlohmann::json>(const nlohmann::json& current)>;
  TransactionResult Transaction(std::string_view path, const TransactionUpdate& update, int maxAttempts = 25);

  // Several paths in one database transaction: when the value at every `expected` path equals its
  // value (null for nothing there), makes every write in order and returns true; otherwise writes
  // nothing. `found` (may be null) receives the values found at the expected paths.
  struct PathValue {
    std::string path;
    nlohmann::json value;
  };
  bool Apply(const std::vector<PathValue>& expected, const std::vector<PathValue>& writes,
             std::vector<nlohmann::json>* found = nullptr);

  // The place of the record /UsersNew/{key} on the week's board (board_rank.h), with up to
  // `neighbours` records each side, read in one snapshot.
  BoardPlace BoardAround(std::string_view key, int neighbours);

  // SQLite: moves the write-ahead log into the main file (reads then need only the file).
  // PostgreSQL: nothing; the server checkpoints on its own.
  void Checkpoint();

  // The value as the store would keep it: arrays as objects, nulls and empty objects dropped,
  // keys and depth checked. Throws as Set does.
  static nlohmann::json Normalize(const nlohmann::json& value, size_t depthOfPath = 0);

  // The database behind the store; calls get checked keys and normalized values.
  struct Impl {
    virtual ~Impl() = default;
    virtual nlohmann::json Load(const std::vector<std::string>& keys) = 0;
    virtual std::vector<StoreChild> Query(const std::vector<std::string>& keys, const StoreQuery& query) = 0;
    virtual void Write(const std::vector<std::string>& keys, const nlohmann::json& value) = 0;
    virtual bool CompareAndSet(const std::vector<std::string>& keys, const nlohmann::json& expected,
                               const nlohmann::json& desired, nlohmann::json* found) = 0;
    virtual void Checkpoint() = 0;
    // The keys of the node's children in key order, without their values.
    virtual std::vector<std::string> Keys(const std::vector<std::string>& keys) = 0;
    // `update` returns a normalized value. By default, compare-and-set in a loop.
    virtual TransactionResult Transaction(const std::vector<std::string>& keys, const TransactionUpdate& update,
                                          int maxAttempts);
    using KeyedValue = std::pair<std::vector<std::string>, nlohmann::json>;
    virtual bool Apply(const std::vector<KeyedValue>& expected, const std::vector<KeyedValue>& writes,
                       std::vector<nlohmann::json>& found) = 0;
    virtual BoardPlace BoardAround(const std::string& key, int neighbours) = 0;
  };

 private:
  JsonStore(std::unique_ptr<Impl> impl, const std::string& database, const Options& options);
  // Tells the process's copies of reads on this database about a write when it goes out of
  // scope, however the write ended; a null value pointer: what was written is not known.
  // `made`: the write is known to have been made (copies above it can then take it in).
  struct Told;
  uint64_t Writing(const std::vector<std::string>& keys);
  void Written(const std::vector<std::string>& keys, const nlohmann::json* value, bool made, uint64_t began);
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<store_cache::ReadCache> cache_;
  std::chrono::milliseconds keepFor_{0};
};
