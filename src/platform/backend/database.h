#pragma once
// The JSON-tree database as the game sees it: references by path, queries, snapshots and
// transactions. Operations return at once; their tasks complete on the backend's completion
// thread (backend_task.h). Writes issued one after another are applied in that order.
//
// Keys follow the tree's rules (store/keys.h): an operation on a path with a refused key fails
// with InvalidArgument and writes nothing.
#include "platform/backend/backend_task.h"
#include "store/json_store.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A value read from the database: a node, or the children a query selected, in its order.
class DataSnapshot {
 public:
  DataSnapshot() = default;
  DataSnapshot(std::string key, nlohmann::json value);
  // A query's answer: the children in the query's order.
  DataSnapshot(std::string key, std::vector<StoreChild> orderedChildren);

  bool Exists() const { return !value_.is_null(); }
  const std::string& Key() const { return key_; }  // "" for the root
  const nlohmann::json& Value() const { return value_; }
  // The value as JSON text; "" when nothing is there.
  std::string GetRawJsonValue() const;
  // In the query's order, or in key order for a plain read; none for a primitive.
  std::vector<DataSnapshot> Children() const;
  size_t ChildrenCount() const;
  bool HasChild(std::string_view path) const { return Child(path).Exists(); }
  DataSnapshot Child(std::string_view path) const;

 private:
  std::string key_;
  nlohmann::json value_;
  std::vector<std::string> order_;  // child keys in the query's order; empty for a plain read
};

// Handed to a transaction's update: the current value, to be replaced.
class MutableData {
 public:
  MutableData(std::string key, nlohmann::json value) : key_(std::move(key)), value_(std::move(value)) {}
  const std::string& Key() const { return key_; }
  const nlohmann::json& Value() const { return value_; }
  void SetValue(nlohmann::json value) { value_ = std::move(value); }

 private:
  std::string key_;
  nlohmann::json value_;
};

enum class TransactionStep { Commit, Abort };

// The update may run several times (each time another writer changed the value first), on the
// completion thread. It must not wait for other backend operations.
using TransactionFunction = std::function<TransactionStep(MutableData& data)>;

struct TransactionOutcome {
  bool committed = false;  // false: the update gave up (Abort)
  DataSnapshot snapshot;   // the value when the transaction ended
};

// What a database implementation provides; the references below are written against it.
class DatabaseService {
 public:
  virtual ~DatabaseService() = default;
  virtual BackendTask<DataSnapshot> Get(const std::string& path, const std::optional<StoreQuery>& query) = 0;
  // A null value removes.
  virtual BackendDone Set(const std::string& path, nlohmann::json value) = 0;
  virtual BackendTask<TransactionOutcome> Transaction(const std::string& path, TransactionFunction update) = 0;
  // A key for a pushed child: unique, and after every key pushed before it.
  virtual std::string NewPushKey() = 0;
};

class DatabaseQuery {
 public:
  DatabaseQuery() = default;

  // Reads the node, or the children the query selects.
  BackendTask<DataSnapshot> GetValue() const;

  // Children ordered by the value of their child `key`: without it first, then false, true,
  // numbers ascending, strings, objects; ties by key.
  DatabaseQuery OrderByChild(std::string key) const;
  // Children by key: integer keys first in numeric order, then the others in byte order.
  DatabaseQuery OrderByKey() const;
  DatabaseQuery LimitToFirst(size_t count) const;
  DatabaseQuery LimitToLast(size_t count) const;

  const std::string& Path() const { return path_; }  // "/UsersNew/abc"; "/" for the root
  bool IsValid() const { return service_ != nullptr; }

 protected:
  DatabaseQuery(std::shared_ptr<DatabaseService> service, std::string path)
      : service_(std::move(service)), path_(std::move(path)) {}

  std::shared_ptr<DatabaseService> service_;
  std::string path_ = "/";
  std::optional<StoreQuery> query_;

 private:
  // A copy of this query with its ordering or limit changed by `edit`.
  template <class Edit>
  DatabaseQuery With(Edit edit) const {
    DatabaseQuery q = *this;
    StoreQuery s = q.query_.value_or(StoreQuery{});
    edit(s);
    q.query_ = s;
    return q;
  }
};

class DatabaseReference : public DatabaseQuery {
 public:
  DatabaseReference() = default;
  // The root of the service's tree.
  static DatabaseReference Root(std::shared_ptr<DatabaseService> service);

  // "a" or "a/b/c" below this node.
  DatabaseReference Child(std::string_view path) const;
  std::string Key() const;  // the last key; "" for the root

  BackendDone SetValue(nlohmann::json value) const;
  // JSON text; text that does not parse fails with InvalidArgument.
  BackendDone SetRawJsonValue(std::string_view json) const;
  BackendDone RemoveValue() const;
  // A new child under a pushed key; nothing is written until a value is set there.
  DatabaseReference Push() const;
  BackendTask<TransactionOutcome> RunTransaction(TransactionFunction update) const;

 private:
  using DatabaseQuery::DatabaseQuery;
};
