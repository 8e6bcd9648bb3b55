#include "store/json_store.h"

#include "store/board_rank.h"
#include "store/keys.h"
#include "store/packed_leaves.h"
#include "store/push_keys.h"
#include "store/read_cache.h"
#include "store/store_backends.h"
#include "store/write_group.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>

using json = nlohmann::json;
using namespace store_keys;

namespace {

// Ranks order the value classes of a child in order-by-child queries; ties go by the value, then
// by the stored path of the child, which orders as its key.
enum Rank : int { kFalse = 1, kTrue = 2, kNumber = 3, kString = 4, kObject = 5 };

// One row per node. parent and grand are stored paths (keys.h), so the primary key lists a node's
// children in key order and node_by_child lists the children of a node ordered by one child's
// value without sorting: the top of a board is a walk down that index.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS node ("
    " parent TEXT NOT NULL,"  // stored path of the parent; '' for children of the root
    " k TEXT NOT NULL,"       // stored key
    " grand TEXT,"            // stored path of the parent's parent; NULL for children of the root
    " rank INTEGER NOT NULL,"
    " val,"                   // number or text; NULL for false, true and objects
    " PRIMARY KEY (parent, k)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS node_by_child ON node (grand, k, rank, val, parent);";

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StoreError(StoreError::Kind::Storage, what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A cached statement in use: binds, steps and reads columns; reset when the scope ends.
class Use {
 public:
  Use(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use& Text(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Use& OptText(int i, const std::optional<std::string>& v) {
    if (v) return Text(i, *v);
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  Use& Int(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  // The value column of a primitive.
  Use& Val(int i, const json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
      sqlite3_bind_int64(stmt_, i, v.get<int64_t>());
    } else if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(INT64_MAX)) {
        sqlite3_bind_int64(stmt_, i, static_cast<int64_t>(u));
      } else {
        sqlite3_bind_double(stmt_, i, static_cast<double>(u));
      }
    } else if (v.is_number_float()) {
      sqlite3_bind_double(stmt_, i, v.get<double>());
    } else if (v.is_string()) {
      const auto& s = v.get_ref<const std::string&>();
      sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt_, i);
    }
    return *this;
  }
  bool Row() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "store");
  }
  void Run() {
    while (Row()) {
    }
  }
  void RunQuietly() { sqlite3_step(stmt_); }
  std::string Col(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
  }
  std::string_view View(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
  }
  int64_t ColInt(int i) const { return sqlite3_column_int64(stmt_, i); }
  json ColVal(int rankCol, int valCol) const {
    switch (static_cast<int>(sqlite3_column_int(stmt_, rankCol))) {
      case kFalse: return false;
      case kTrue: return true;
      case kObject: return json::object();
      default: break;
    }
    switch (sqlite3_column_type(stmt_, valCol)) {
      case SQLITE_INTEGER: return sqlite3_column_int64(stmt_, valCol);
      case SQLITE_FLOAT: return sqlite3_column_double(stmt_, valCol);
      default: return Col(valCol);
    }
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

int RankOf(const json& v) {
  if (v.is_boolean()) return v.get<bool>() ? kTrue : kFalse;
  if (v.is_number()) return kNumber;
  if (v.is_string()) return kString;
  return kObject;
}

std::vector<std::string> Prefix(const std::vector<std::string>& keys, size_t n) {
  return std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
}

json NormalizeAt(const json& v, size_t depth) {
  auto child = [&](json& out, const std::string& key, const json& c) {
    if (auto problem = KeyProblem(key)) throw StoreError(StoreError::Kind::BadKey, "value: " + *problem);
    if (depth + 1 > kMaxDepth) {
      throw StoreError(StoreError::Kind::TooDeep,
                       "value reaches deeper than " + std::to_string(kMaxDepth) + " levels from the root");
    }
    json n = NormalizeAt(c, depth + 1);
    if (!n.is_null()) out[key] = std::move(n);
  };
  if (v.is_object()) {
    json out = json::object();
    for (const auto& [key, c] : v.items()) child(out, key, c);
    return out.empty() ? json() : out;
  }
  if (v.is_array()) {
    json out = json::object();
    for (size_t i = 0; i < v.size(); ++i) child(out, std::to_string(i), v[i]);
    return out.empty() ? json() : out;
  }
  if (v.is_number_float() && !std::isfinite(v.get<double>())) {
    throw StoreError(StoreError::Kind::BadValue, "value: a number must be finite");
  }
  if (v.is_binary()) throw StoreError(StoreError::Kind::BadValue, "value: binary data is not JSON");
  // Past 2^63 - 1 the value column would round it to a double: refused rather than changed.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    throw StoreError(StoreError::Kind::BadValue, "value: a whole number is at most 9223372036854775807");
  }
  if (v.is_string() && !ValidUtf8(v.get_ref<const std::string&>())) {
    throw StoreError(StoreError::Kind::BadValue, "value: a text is not valid UTF-8");
  }
  return v;
}

struct SqliteStore;
// The name the process's stores on one SQLite file share, however the file was named.
std::string SqliteDatabase(const std::string& file) {
  std::error_code failed;
  auto canonical = std::filesystem::weakly_canonical(file, failed);
  return "sqlite:" + (failed ? file : canonical.string());
}

struct SqliteSteps;
using SqliteGroup = store_group::WriteGroup<SqliteStore, SqliteSteps>;

struct SqliteStore final : JsonStore::Impl {
  std::mutex mutex;
  sqlite3* db = nullptr;
  std::shared_ptr<SqliteGroup> group;  // set when writes commit in groups
  std::vector<sqlite3_stmt*> all;
  sqlite3_stmt* getNode = nullptr;
  sqlite3_stmt* below = nullptr;
  sqlite3_stmt* keysAsc = nullptr;
  sqlite3_stmt* keysDesc = nullptr;
  sqlite3_stmt* byChildAsc = nullptr;
  sqlite3_stmt* byChildDesc = nullptr;
  sqlite3_stmt* missingAsc = nullptr;
  sqlite3_stmt* missingDesc = nullptr;
  sqlite3_stmt* updateLeaf = nullptr;
  sqlite3_stmt* upsertObject = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* deleteNode = nullptr;
  sqlite3_stmt* deleteChildren = nullptr;
  sqlite3_stmt* deleteDeeper = nullptr;
  sqlite3_stmt* deleteAll = nullptr;
  sqlite3_stmt* hasChildren = nullptr;
  sqlite3_stmt* childrenOf = nullptr;
  sqlite3_stmt* packedOf = nullptr;
  sqlite3_stmt* topPacked = nullptr;
  sqlite3_stmt* beginRead = nullptr;
  sqlite3_stmt* beginWrite = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  std::unique_ptr<board_rank::Reader> board;
  sqlite3_stmt* savepoint = nullptr;
  sqlite3_stmt* release = nullptr;
  sqlite3_stmt* rollbackTo = nullptr;

  ~SqliteStore() override {
    for (auto* s : all) sqlite3_finalize(s);
    if (db) sqlite3_close_v2(db);
  }

  void Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : sqlite3_errmsg(db);
      sqlite3_free(message);
      throw StoreError(StoreError::Kind::Storage, "store: " + text);
    }
  }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      Fail(db, "store: cannot prepare");
    }
    all.push_back(stmt);
    return stmt;
  }

  Use U(sqlite3_stmt* s) { return Use(db, s); }

  // A transaction that rolls back unless committed; writes take the write lock at once, so two
  // writers never deadlock upgrading a read.
  class Txn {
   public:
    Txn(SqliteStore& impl, bool write) : impl_(impl) { impl_.U(write ? impl_.beginWrite : impl_.beginRead).Run(); }
    ~Txn() {
      if (!done_) impl_.U(impl_.rollback).RunQuietly();
    }
    void Commit() {
      impl_.U(impl_.commit).Run();
      done_ = true;
    }

   private:
    SqliteStore& impl_;
    bool done_ = false;
  };

  // Everything below the stored path `s` (its children and deeper), as a JSON object.
  json LoadBelow(const std::string& s) {
    json root = json::object();
    auto use = U(below);
    use.Text(1, s).Text(2, s + "/").Text(3, s + "0");
    while (use.Row()) {
      std::string parent = use.Col(0);
      json* at = &root;
      // parent is s followed by "/key/key..."
      size_t pos = s.size();
      while (pos < parent.size()) {
        size_t next = parent.find('/', pos + 1);
        if (next == std::string::npos) next = parent.size();
        std::string key = KeyFromStored(std::string_view(parent).substr(pos + 1, next - pos - 1));
        json& slot = (*at)[key];
        if (!slot.is_object()) slot = json::object();
        at = &slot;
        pos = next;
      }
      json& slot = (*at)[KeyFromStored(use.Col(1))];
      json value = use.ColVal(2, 3);
      if (!(value.is_object() && slot.is_object())) slot = std::move(value);
    }
    return root.empty() ? json() : root;
  }

  // The value of the node (storedParent, storedKey); null when there is none.
  json LoadNode(const std::string& parent, const std::string& key) {
    json value = LoadBelow(parent + "/" + key);
    if (!value.is_null()) return value;  // an object: only objects have rows below them
    {
      auto use = U(getNode);
      use.Text(1, parent).Text(2, key);
      if (!use.Row()) return json();
      return use.ColVal(0, 1);
    }
  }

  // The values of the children `keys` (stored keys) of the stored path `s`. A child with rows
  // below it is an object, read from its packed row when all its children are primitives; one
  // without is a leaf or nothing.
  std::vector<json> LoadChildren(const std::string& s, const std::vector<std::string>& keys) {
    std::vector<json> out(keys.size());
    std::string path;
    for (size_t i = 0; i < keys.size(); ++i) {
      path.assign(s).append("/").append(keys[i]);
      bool hasChildren = true;
      {
        auto use = U(packedOf);
        use.Text(1, path);
        if (!use.Row()) {
          hasChildren = false;
        } else if (use.ColInt(1) == 0 && sqlite3_column_type(packedOf, 0) != SQLITE_NULL) {
          if (auto packed = packed_leaves::Unpack(use.View(0))) {
            out[i] = std::move(*packed);
            continue;
          }
        }
      }
      if (hasChildren) {
        auto use = U(childrenOf);
        use.Text(1, path);
        while (use.Row()) {
          json value = use.ColVal(1, 2);
          if (value.is_object()) value = LoadBelow(path + "/" + use.Col(0));
          out[i][KeyFromStored(use.View(0))] = std::move(value);
        }
      }
      if (!out[i].is_null()) continue;
      auto use = U(getNode);
      use.Text(1, s).Text(2, keys[i]);
      if (use.Row()) out[i] = use.ColVal(0, 1);
    }
    return out;
  }

  json LoadAt(const std::vector<std::string>& keys) {
    if (keys.empty()) return LoadBelow("");
    return LoadNode(StoredPath(Prefix(keys, keys.size() - 1)), StoredKey(keys.back()));
  }

  void Emit(const std::string& parent, const std::optional<std::string>& grand, const std::string& key,
            const json& value) {
    {
      auto use = U(insert);
      use.Text(1, parent).Text(2, key).OptText(3, grand).Int(4, RankOf(value)).Val(5, value);
      use.Run();
    }
    if (!value.is_object()) return;
    std::string self = parent + "/" + key;
    for (const auto& [k, c] : value.items()) Emit(self, parent, StoredKey(k), c);
  }

  void DeleteBelow(const std::string& s) {
    U(deleteChildren).Text(1, s).Run();
    U(deleteDeeper).Text(1, s + "/").Text(2, s + "0").Run();
  }

  bool HasChildren(const std::string& s) {
    auto use = U(hasChildren);
    use.Text(1, s);
    return use.Row();
  }

  // Writes a normalized value inside a write transaction.
  void WriteAt(const std::vector<std::string>& keys, const json& value) {
    if (keys.empty()) {
      U(deleteAll).Run();
      if (value.is_null()) return;
      for (const auto& [k, c] : value.items()) Emit("", std::nullopt, StoredKey(k), c);
      return;
    }
    const size_t d = keys.size();
    const std::string parent = StoredPath(Prefix(keys, d - 1));
    const std::string key = StoredKey(keys.back());
    std::optional<std::string> grand;
    if (d >= 2) grand = StoredPath(Prefix(keys, d - 2));

    if (!value.is_null() && !value.is_object()) {
      // A leaf over a leaf: one row changes; its parents exist already.
      auto use = U(updateLeaf);
      use.Text(1, parent).Text(2, key).Int(3, RankOf(value)).Val(4, value);
      use.Run();
      if (sqlite3_changes(db) == 1) return;
    }
    U(deleteNode).Text(1, parent).Text(2, key).Run();
    DeleteBelow(parent + "/" + key);

    if (value.is_null()) {
      // Parents left without children stop existing.
      for (size_t i = d - 1; i >= 1; --i) {
        std::string self = StoredPath(Prefix(keys, i));
        if (HasChildren(self)) break;
        U(deleteNode).Text(1, StoredPath(Prefix(keys, i - 1))).Text(2, StoredKey(keys[i - 1])).Run();
      }
      return;
    }
    for (size_t i = 1; i < d; ++i) {
      std::optional<std::string> g;
      if (i >= 2) g = StoredPath(Prefix(keys, i - 2));
      U(upsertObject).Text(1, StoredPath(Prefix(keys, i - 1))).Text(2, StoredKey(keys[i - 1])).OptText(3, g).Run();
    }
    Emit(parent, grand, key, value);
  }

  std::vector<std::string> ChildKeys(sqlite3_stmt* stmt, const std::string& s, int64_t limit) {
    std::vector<std::string> out;
    auto use = U(stmt);
    use.Text(1, s).Int(2, limit);
    while (use.Row()) out.push_back(use.Col(0));
    return out;
  }

  std::vector<std::string> Missing(sqlite3_stmt* stmt, const std::string& s, const std::string& child, int64_t limit) {
    std::vector<std::string> out;
    auto use = U(stmt);
    use.Text(1, s).Text(2, child).Text(3, s + "/").Int(4, limit);
    while (use.Row()) out.push_back(use.Col(0));
    return out;
  }

  std::vector<std::string> ByChild(sqlite3_stmt* stmt, const std::string& s, const std::string& child, int64_t limit) {
    std::vector<std::string> out;
    auto use = U(stmt);
    use.Text(1, s).Text(2, child).Int(3, limit);
    while (use.Row()) out.push_back(use.Col(0).substr(s.size() + 1));
    return out;
  }
  explicit SqliteStore(const std::string& file, const JsonStore::Options& options);

  // The top n children of s by their child (stored key), ascending, with their values, in one
  // statement: the top of a board. Nothing when fewer than n children have that child (those
  // without it then take part), or, unless `inTransaction`, when a child is not packed (its rows
  // must be read in the same transaction).
  std::optional<std::vector<StoreChild>> TopLast(const std::string& s, const std::string& child, int64_t n,
                                                 bool inTransaction) {
    std::vector<StoreChild> out;
    std::vector<size_t> unpacked;
    {
      auto use = U(topPacked);
      use.Text(1, s).Text(2, child).Int(3, n);
      while (use.Row()) {
        out.push_back(StoreChild{KeyFromStored(use.View(0).substr(s.size() + 1)), json()});
        std::optional<json> packed;
        if (sqlite3_column_type(topPacked, 1) != SQLITE_NULL && use.ColInt(2) == 0)
          packed = packed_leaves::Unpack(use.View(1));
        if (packed) {
          out.back().value = std::move(*packed);
        } else {
          unpacked.push_back(out.size() - 1);
        }
      }
    }
    if (static_cast<int64_t>(out.size()) < n || (!unpacked.empty() && !inTransaction)) return std::nullopt;
    for (size_t i : unpacked) out[i].value = std::move(LoadChildren(s, {StoredKey(out[i].key)})[0]);
    std::reverse(out.begin(), out.end());
    return out;
  }

  json Load(const std::vector<std::string>& keys) override {
    std::lock_guard<std::mutex> lock(mutex);
    Txn txn(*this, false);
    json value = LoadAt(keys);
    txn.Commit();
    return value;
  }

  std::vector<StoreChild> Query(const std::vector<std::string>& keys, const StoreQuery& query) override;

  // Runs body(connection) in a write transaction: one of its own, or its part of the group's
  // next batch, run on the leader's connection. Called with the mutex held.
  template <class Fn>
  void Writing(Fn&& body);

  void Write(const std::vector<std::string>& keys, const json& value) override {
    std::lock_guard<std::mutex> lock(mutex);
    Writing([&](SqliteStore& s) { s.WriteAt(keys, value); });
  }

  bool CompareAndSet(const std::vector<std::string>& keys, const json& want, const json& next,
                     json* found) override {
    std::lock_guard<std::mutex> lock(mutex);
    bool match = false;
    Writing([&](SqliteStore& s) {
      *found = s.LoadAt(keys);
      match = *found == want;
      if (match) s.WriteAt(keys, next);
    });
    return match;
  }

  // In groups the update runs inside the batch's write transaction, between its read and its
  // write, so writers of one path queue instead of retrying against each other's batches.
  JsonStore::TransactionResult Transaction(const std::vector<std::string>& keys, const JsonStore::TransactionUpdate& update,
                                           int maxAttempts) override {
    if (!group) return Impl::Transaction(keys, update, maxAttempts);
    std::lock_guard<std::mutex> lock(mutex);
    JsonStore::TransactionResult result;
    Writing([&](SqliteStore& s) {
      json current = s.LoadAt(keys);
      std::optional<json> next = update(current);
      if (!next || *next == current) {
        result = JsonStore::TransactionResult{next.has_value(), std::move(current)};
        return;
      }
      s.WriteAt(keys, *next);
      result = JsonStore::TransactionResult{true, std::move(*next)};
    });
    return result;
  }

  std::vector<std::string> Keys(const std::vector<std::string>& keys) override {
    std::lock_guard<std::mutex> lock(mutex);
    Txn txn(*this, false);
    std::vector<std::string> out = ChildKeys(keysAsc, StoredPath(keys), -1);
    txn.Commit();
    for (auto& k : out) k = KeyFromStored(k);
    return out;
  }

  bool Apply(const std::vector<KeyedValue>& expected, const std::vector<KeyedValue>& writes,
             std::vector<json>& found) override {
    std::lock_guard<std::mutex> lock(mutex);
    bool match = true;
    Writing([&](SqliteStore& s) {
      found.clear();
      match = true;
      for (const auto& [keys, want] : expected) {
        found.push_back(s.LoadAt(keys));
        match = match && found.back() == want;
      }
      if (match)
        for (const auto& [keys, value] : writes) s.WriteAt(keys, value);
    });
    return match;
  }

  BoardPlace BoardAround(const std::string& key, int neighbours) override {
    std::lock_guard<std::mutex> lock(mutex);
    Txn txn(*this, false);
    BoardPlace place = board_rank::Around(*board, key, neighbours);
    txn.Commit();
    return place;
  }

  void Checkpoint() override {
    std::lock_guard<std::mutex> lock(mutex);
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) Fail(db, "store: checkpoint");
  }
};

struct SqliteSteps {
  static constexpr bool kSavepoints = true;  // in-process: cheaper than running a batch again
  static void Begin(SqliteStore& s) { s.U(s.beginWrite).Run(); }
  static void Savepoint(SqliteStore& s) { s.U(s.savepoint).Run(); }
  static void Release(SqliteStore& s) { s.U(s.release).Run(); }
  static void RollbackTo(SqliteStore& s) { s.U(s.rollbackTo).Run(); }
  static void Commit(SqliteStore& s) { s.U(s.commit).Run(); }
  static void Rollback(SqliteStore& s) {
    if (!sqlite3_get_autocommit(s.db)) s.U(s.rollback).RunQuietly();
  }
  static bool Retry(const std::exception_ptr&) { return false; }
};

template <class Fn>
void SqliteStore::Writing(Fn&& body) {
  if (!group) {
    Txn txn(*this, true);
    body(*this);
    txn.Commit();
    return;
  }
  group->Run(*this, [&](SqliteStore& leader) { body(leader); });
}

SqliteStore::SqliteStore(const std::string& file, const JsonStore::Options& options) {
  SqliteStore& m = *this;
  auto parent = std::filesystem::path(file).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (sqlite3_open_v2(file.c_str(), &m.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    Fail(m.db, "cannot open the store " + file);
  }
  sqlite3_busy_timeout(m.db, options.busyTimeoutMs);
  m.Exec("PRAGMA journal_mode=WAL");
  m.Exec(options.fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  // Reads through the memory map instead of a read call per page; a board query touches pages
  // all over the table.
  m.Exec(("PRAGMA mmap_size=" + std::to_string(std::max(0LL, options.mmapBytes))).c_str());
  m.Exec("BEGIN IMMEDIATE");
  try {
    // The board's counts and the packed rows, each filled from the node rows when it is new (a
    // store made before it).
    auto use = m.U(m.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'board_score'"));
    const bool counted = use.Row();
    sqlite3_stmt* probe = nullptr;
    if (sqlite3_prepare_v2(m.db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'node_leaves'", -1,
                           &probe, nullptr) != SQLITE_OK)
      Fail(m.db, "store: cannot read the schema");
    const bool made = sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    m.Exec(kSchema);
    m.Exec(packed_leaves::kSchema);
    if (!made) m.Exec(packed_leaves::kFill);
    m.Exec(board_rank::kSqliteTables);
    m.Exec(board_rank::kSqliteTriggers);
    if (!counted) m.Exec(board_rank::kSqliteFill);
    m.Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  m.beginRead = m.Prepare("BEGIN");
  m.beginWrite = m.Prepare("BEGIN IMMEDIATE");
  m.commit = m.Prepare("COMMIT");
  m.rollback = m.Prepare("ROLLBACK");
  m.savepoint = m.Prepare("SAVEPOINT w");
  m.release = m.Prepare("RELEASE w");
  m.rollbackTo = m.Prepare("ROLLBACK TO w");
  if (options.groupCommit) {
    // One group per file: stores opened on it by another name still share it.
    // The batches run on a connection of the group's own: only it writes, so its cached pages
    // stay good from one batch to the next.
    JsonStore::Options alone = options;
    alone.groupCommit = false;
    m.group = SqliteGroup::Shared((options.fullSync ? "full:" : "normal:") + SqliteDatabase(file),
                                  std::chrono::microseconds(options.groupWaitUs),
                                  [file, alone] { return std::make_unique<SqliteStore>(file, alone); });
  }
  m.getNode = m.Prepare("SELECT rank, val FROM node WHERE parent = ?1 AND k = ?2");
  m.below = m.Prepare(
      "SELECT parent, k, rank, val FROM node WHERE parent = ?1 "
      "UNION ALL SELECT parent, k, rank, val FROM node WHERE parent >= ?2 AND parent < ?3");
  m.keysAsc = m.Prepare("SELECT k FROM node WHERE parent = ?1 ORDER BY k LIMIT ?2");
  m.keysDesc = m.Prepare("SELECT k FROM node WHERE parent = ?1 ORDER BY k DESC LIMIT ?2");
  m.byChildAsc = m.Prepare(
      "SELECT parent FROM node WHERE grand = ?1 AND k = ?2 ORDER BY rank, val, parent LIMIT ?3");
  m.byChildDesc = m.Prepare(
      "SELECT parent FROM node WHERE grand = ?1 AND k = ?2 ORDER BY rank DESC, val DESC, parent DESC LIMIT ?3");
  const char* missing =
      "SELECT c.k FROM node AS c WHERE c.parent = ?1 AND NOT EXISTS "
      "(SELECT 1 FROM node AS g WHERE g.parent = ?3 || c.k AND g.k = ?2) ORDER BY c.k";
  m.missingAsc = m.Prepare((std::string(missing) + " LIMIT ?4").c_str());
  m.missingDesc = m.Prepare((std::string(missing) + " DESC LIMIT ?4").c_str());
  m.updateLeaf = m.Prepare("UPDATE node SET rank = ?3, val = ?4 WHERE parent = ?1 AND k = ?2 AND rank <> 5");
  m.upsertObject = m.Prepare(
      "INSERT INTO node (parent, k, grand, rank, val) VALUES (?1, ?2, ?3, 5, NULL) "
      "ON CONFLICT (parent, k) DO UPDATE SET rank = 5, val = NULL WHERE rank <> 5");
  m.insert = m.Prepare("INSERT INTO node (parent, k, grand, rank, val) VALUES (?1, ?2, ?3, ?4, ?5)");
  m.deleteNode = m.Prepare("DELETE FROM node WHERE parent = ?1 AND k = ?2");
  m.deleteChildren = m.Prepare("DELETE FROM node WHERE parent = ?1");
  m.deleteDeeper = m.Prepare("DELETE FROM node WHERE parent >= ?1 AND parent < ?2");
  m.deleteAll = m.Prepare("DELETE FROM node");
  m.hasChildren = m.Prepare("SELECT 1 FROM node WHERE parent = ?1 LIMIT 1");
  m.childrenOf = m.Prepare("SELECT k, rank, val FROM node WHERE parent = ?1");
  m.board = board_rank::MakeSqliteReader(m.db, [&m](const std::vector<std::string>& keys) {
    return m.LoadChildren("/UsersNew", keys);
  });
  m.packedOf = m.Prepare("SELECT kids, objects FROM node_leaves WHERE path = ?1");
  // The last ?3 children of ?1 by their child ?2, each with its packed row: the ordered subquery is
  // the outer loop of the join (a LEFT JOIN keeps it there), so the rows come from the top down.
  m.topPacked = m.Prepare(
      "SELECT t.parent, l.kids, l.objects FROM (SELECT parent FROM node WHERE grand = ?1 AND k = ?2 "
      "ORDER BY rank DESC, val DESC, parent DESC LIMIT ?3) AS t LEFT JOIN node_leaves AS l ON l.path = t.parent");
}

std::vector<StoreChild> SqliteStore::Query(const std::vector<std::string>& keys, const StoreQuery& query) {
  const std::string s = StoredPath(keys);
  const int64_t n = query.limit == StoreQuery::Limit::None ? -1 : static_cast<int64_t>(query.count);
  SqliteStore& m = *this;
  std::lock_guard<std::mutex> lock(m.mutex);
  // The top of a board from packed rows is one statement, a transaction of its own.
  if (query.order == StoreQuery::Order::Child && query.limit == StoreQuery::Limit::Last && n > 0)
    if (auto top = m.TopLast(s, StoredKey(query.child), n, false)) return std::move(*top);
  Txn txn(m, false);

  std::vector<std::string> order;  // stored keys of the children, in the query's order
  if (n == 0) {
  } else if (query.order == StoreQuery::Order::Key) {
    if (query.limit == StoreQuery::Limit::Last) {
      order = m.ChildKeys(m.keysDesc, s, n);
      std::reverse(order.begin(), order.end());
    } else {
      order = m.ChildKeys(m.keysAsc, s, n);
    }
  } else {
    const std::string child = StoredKey(query.child);
    if (query.limit == StoreQuery::Limit::Last) {
      if (auto top = m.TopLast(s, child, n, true)) {
        txn.Commit();
        return std::move(*top);
      }
      // From the top: the ordered children are found by the index; those without the child come
      // first in the order, so they are only reached when the index has fewer than asked.
      auto ranked = m.ByChild(m.byChildDesc, s, child, n);
      std::reverse(ranked.begin(), ranked.end());
      if (static_cast<int64_t>(ranked.size()) < n) {
        order = m.Missing(m.missingDesc, s, child, n - static_cast<int64_t>(ranked.size()));
        std::reverse(order.begin(), order.end());
      }
      order.insert(order.end(), ranked.begin(), ranked.end());
    } else {
      order = m.Missing(m.missingAsc, s, child, n);
      if (n < 0 || static_cast<int64_t>(order.size()) < n) {
        auto ranked = m.ByChild(m.byChildAsc, s, child, n < 0 ? -1 : n - static_cast<int64_t>(order.size()));
        order.insert(order.end(), ranked.begin(), ranked.end());
      }
    }
  }
  std::vector<json> values = m.LoadChildren(s, order);
  std::vector<StoreChild> out;
  out.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) out.push_back(StoreChild{KeyFromStored(order[i]), std::move(values[i])});
  txn.Commit();
  return out;
}

}  // namespace

std::unique_ptr<JsonStore::Impl> MakeSqliteStore(const std::string& file, const JsonStore::Options& options) {
  return std::make_unique<SqliteStore>(file, options);
}

JsonStore::JsonStore(std::unique_ptr<Impl> impl, const std::string& database, const Options& options)
    : impl_(std::move(impl)),
      cache_(store_cache::ReadCache::Shared(database)),
      keepFor_(std::max(0, options.readCacheMs)) {}
JsonStore::JsonStore(const std::string& file) : JsonStore(file, Options{}) {}
JsonStore::JsonStore(const std::string& file, Options options)
    : JsonStore(MakeSqliteStore(file, options), SqliteDatabase(file), options) {}
JsonStore::~JsonStore() = default;

uint64_t JsonStore::Writing(const std::vector<std::string>& keys) { return cache_->Writing(keys); }

void JsonStore::Written(const std::vector<std::string>& keys, const json* value, bool made, uint64_t began) {
  cache_->Written(keys, value, made, began);
}

struct JsonStore::Told {
  Told(JsonStore& s, const std::vector<std::string>& k, const json* v)
      : store(s), keys(k), value(v), began(s.Writing(k)) {}
  ~Told() { store.Written(keys, value, made, began); }
  Told(const Told&) = delete;
  Told& operator=(const Told&) = delete;
  JsonStore& store;
  const std::vector<std::string>& keys;
  const json* value;
  bool made = false;
  const uint64_t began;
};

std::unique_ptr<JsonStore> JsonStore::Open(std::string_view url) { return Open(url, Options{}); }

std::unique_ptr<JsonStore> JsonStore::Open(std::string_view url, Options options) {
  auto starts = [&](std::string_view prefix) { return url.substr(0, prefix.size()) == prefix; };
  if (starts("postgresql://") || starts("postgres://")) {
    return std::unique_ptr<JsonStore>(new JsonStore(MakePostgresStore(std::string(url), options), std::string(url), options));
  }
  if (starts("sqlite:")) url.remove_prefix(7);
  if (url.empty()) throw StoreError(StoreError::Kind::Storage, "store: no database file given");
  const std::string file(url);
  return std::unique_ptr<JsonStore>(new JsonStore(MakeSqliteStore(file, options), SqliteDatabase(file), options));
}

json JsonStore::Normalize(const json& value, size_t depthOfPath) { return NormalizeAt(value, depthOfPath); }

json JsonStore::Get(std::string_view path) { return impl_->Load(SplitPath(path)); }

json JsonStore::GetCached(std::string_view path) {
  auto keys = SplitPath(path);
  if (keepFor_.count() == 0) return impl_->Load(keys);
  return cache_->Get(keys, keepFor_, [&] { return impl_->Load(keys); });
}

std::vector<StoreChild> JsonStore::Query(std::string_view path, const StoreQuery& query) {
  if (keepFor_.count() == 0 || !store_cache::ReadCache::Keeps(query)) return QueryStored(path, query);
  // A refused query throws from the read, so only answered ones are kept.
  return cache_->Query(SplitPath(path), query, keepFor_, [&] { return QueryStored(path, query); });
}

std::vector<StoreChild> JsonStore::QueryStored(std::string_view path, const StoreQuery& query) {
  auto keys = SplitPath(path);
  if (query.order == StoreQuery::Order::Child) {
    if (auto problem = KeyProblem(query.child)) {
      throw StoreError(StoreError::Kind::BadKey, "order by child: " + *problem);
    }
  }
  return impl_->Query(keys, query);
}

void JsonStore::Set(std::string_view path, const json& value) {
  auto keys = SplitPath(path);
  json normalized = NormalizeAt(value, keys.size());
  if (keys.empty() && !normalized.is_null() && !normalized.is_object()) {
    throw StoreError(StoreError::Kind::BadValue, "the root can only hold an object");
  }
  Told told{*this, keys, &normalized};
  impl_->Write(keys, normalized);
  told.made = true;
}

void JsonStore::Checkpoint() { impl_->Checkpoint(); }

BoardPlace JsonStore::BoardAround(std::string_view key, int neighbours) {
  if (auto problem = KeyProblem(key)) throw StoreError(StoreError::Kind::BadKey, "board: " + *problem);
  return impl_->BoardAround(std::string(key), std::max(0, neighbours));
}

std::vector<std::string> JsonStore::ChildKeys(std::string_view path) { return impl_->Keys(SplitPath(path)); }

void JsonStore::Remove(std::string_view path) { Set(path, json()); }

std::string JsonStore::Push(std::string_view path, const json& value) {
  auto keys = SplitPath(path);
  std::string key = push_keys::Next();
  keys.push_back(key);
  Set(JoinPath(keys), value);
  return key;
}

bool JsonStore::CompareAndSet(std::string_view path, const json& expected, const json& desired, json* current) {
  auto keys = SplitPath(path);
  json want = NormalizeAt(expected, keys.size());
  json next = NormalizeAt(desired, keys.size());
  if (keys.empty() && !next.is_null() && !next.is_object()) {
    throw StoreError(StoreError::Kind::BadValue, "the root can only hold an object");
  }
  json found;
  Told told{*this, keys, &next};
  bool match = impl_->CompareAndSet(keys, want, next, &found);
  told.made = match;
  if (current) *current = match ? next : std::move(found);
  return match;
}

bool JsonStore::Apply(const std::vector<PathValue>& expected, const std::vector<PathValue>& writes,
                      std::vector<json>* found) {
  std::vector<Impl::KeyedValue> want, next;
  for (const auto& e : expected) {
    auto keys = SplitPath(e.path);
    json v = NormalizeAt(e.value, keys.size());
    want.emplace_back(std::move(keys), std::move(v));
  }
  for (const auto& w : writes) {
    auto keys = SplitPath(w.path);
    json v = NormalizeAt(w.value, keys.size());
    if (keys.empty() && !v.is_null() && !v.is_object())
      throw StoreError(StoreError::Kind::BadValue, "the root can only hold an object");
    next.emplace_back(std::move(keys), std::move(v));
  }
  std::vector<json> seen;
  std::deque<Told> told;
  for (const auto& [keys, value] : next) told.emplace_back(*this, keys, &value);
  const bool match = impl_->Apply(want, next, seen);
  for (auto& t : told) t.made = match;
  if (found) *found = std::move(seen);
  return match;
}

JsonStore::TransactionResult JsonStore::Impl::Transaction(const std::vector<std::string>& keys,
                                                          const TransactionUpdate& update, int maxAttempts) {
  json current = Load(keys);
  for (int attempt = 0; attempt < maxAttempts; ++attempt) {
    std::optional<json> next = update(current);
    if (!next) return TransactionResult{false, current};
    json found;
    if (CompareAndSet(keys, current, *next, &found)) return TransactionResult{true, std::move(*next)};
    current = std::move(found);
  }
  throw StoreError(StoreError::Kind::Storage,
                   "transaction at \"" + Printable(JoinPath(keys)) + "\" gave up after " + std::to_string(maxAttempts) +
                       " attempts; other writers kept changing the value");
}

JsonStore::TransactionResult JsonStore::Transaction(std::string_view path, const TransactionUpdate& update,
                                                    int maxAttempts) {
  auto keys = SplitPath(path);
  auto normalized = [&](const json& current) -> std::optional<json> {
    std::optional<json> next = update(current);
    if (!next) return std::nullopt;
    json n = NormalizeAt(*next, keys.size());
    if (keys.empty() && !n.is_null() && !n.is_object()) {
      throw StoreError(StoreError::Kind::BadValue, "the root can only hold an object");
    }
    return n;
  };
  // What the update wrote is known once it has run; a failure may have written anything.
  TransactionResult result;
  {
    Told told{*this, keys, nullptr};
    result = impl_->Transaction(keys, normalized, maxAttempts);
    told.value = &result.value;
    told.made = result.committed;
  }
  return result;
}
