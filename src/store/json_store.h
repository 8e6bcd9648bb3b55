#pragma once
// A JSON tree kept in SQLite (WAL): values by path, pushed children, ordered queries and
// compare-and-set. One row per node, leaves and objects alike (docs/backend.md shows the table);
// a node without children does not exist, so writing null or {} removes it and every parent left
// empty. Arrays are stored as objects keyed "0", "1", ... and read back as such objects.
//
// Thread-safe: each call runs alone on this store's connection. Several stores (threads,
// processes) may open one file; every write is one SQLite transaction.
#include "store/store_error.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  };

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
  // The children of the node at the path, in the query's order, limits applied.
  std::vector<StoreChild> Query(std::string_view path, const StoreQuery& query);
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

  // Read, update, compare-and-set, again from the value found while another writer got there
  // first. `update` gets the current value (null for nothing) and returns the new value, or
  // nothing to give up. It may run several times; it must not call this store.
  struct TransactionResult {
    bool committed = false;
    nlohmann::json value;  // the value at the path when the transaction ended
  };
  using TransactionUpdate = std::function<std::optional<nlohmann::json>(const nlohmann::json& current)>;
  TransactionResult Transaction(std::string_view path, const TransactionUpdate& update, int maxAttempts = 25);

  // Moves the write-ahead log into the main file (reads then need only the file).
  void Checkpoint();

  // The value as the store would keep it: arrays as objects, nulls and empty objects dropped,
  // keys and depth checked. Throws as Set does.
  static nlohmann::json Normalize(const nlohmann::json& value, size_t depthOfPath = 0);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
