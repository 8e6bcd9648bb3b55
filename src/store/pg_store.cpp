// The JSON tree in PostgreSQL: the same rows as the SQLite store, with bytea for keys, paths and
// text so that comparisons are by bytes whatever the database's encoding (and a string may hold
// any byte). Numbers are numeric, exact for every integer and every double's shortest text.
//
// Writers that touch separate parts of the tree run at once, so their durable commits share one
// flush of the log. Writers that could see each other's work are put in order by advisory locks
// on stored paths: shared on every ancestor of the written node, exclusive on the node (and on its
// parent when the write may leave the parent empty), taken in the order of their numbers so that
// two paths whose numbers collide only wait for each other. A transaction holds its path's lock
// from the read to the write, so writers of one path queue instead of starving. A transaction that
// loses a deadlock to another is run again.
#include "store/board_rank.h"
#include "store/keys.h"
#include "store/store_backends.h"
#include "store/write_group.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using json = nlohmann::json;
using namespace store_keys;

namespace {

enum Rank : int { kFalse = 1, kTrue = 2, kNumber = 3, kString = 4, kObject = 5 };

// Ordered by value: ties of equal numbers or equal string prefixes go to str, then parent. The
// index holds a prefix of the string so a long string value still fits a btree entry.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS node (
  parent bytea NOT NULL,
  k bytea NOT NULL,
  grand bytea,
  rank smallint NOT NULL,
  num numeric,
  str bytea,
  flt boolean NOT NULL DEFAULT false,
  PRIMARY KEY (parent, k));
CREATE INDEX IF NOT EXISTS node_by_child ON node (grand, k, rank, num, substr(str, 1, 200), parent);
-- Numbers by a child, ties by key, with nothing between: the top of a board read straight off the
-- index's end, where node_by_child leaves the string columns between a number and its key.
CREATE INDEX IF NOT EXISTS node_by_number ON node (grand, k, num, parent) WHERE rank = 3;
-- Both lists come ascending: the locks are taken in the order of their numbers.
CREATE OR REPLACE FUNCTION twinpix_lock(shared int8[], excl int8[]) RETURNS void LANGUAGE plpgsql AS $f$
DECLARE
  i int := 1;
  j int := 1;
  ns int := coalesce(array_length(shared, 1), 0);
  ne int := coalesce(array_length(excl, 1), 0);
BEGIN
  WHILE i <= ns OR j <= ne LOOP
    IF j > ne OR (i <= ns AND shared[i] < excl[j]) THEN
      PERFORM pg_advisory_xact_lock_shared(shared[i]);
      i := i + 1;
    ELSE
      PERFORM pg_advisory_xact_lock(excl[j]);
      j := j + 1;
    END IF;
  END LOOP;
END $f$;
-- The locks, then the rows at and below each path (p, key): the reads a compare-and-set of
-- several paths makes, in one round trip. r_i is the path's place in the lists.
CREATE OR REPLACE FUNCTION twinpix_lock_below(shared int8[], excl int8[], ps bytea[], ks bytea[])
  RETURNS TABLE(r_i bigint, r_parent bytea, r_k bytea, r_rank smallint, r_num text, r_str bytea, r_flt boolean)
  LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM twinpix_lock(shared, excl);
  RETURN QUERY SELECT c.i, n.parent, n.k, n.rank, n.num::text, n.str, n.flt
    FROM unnest(ps, ks) WITH ORDINALITY AS c(p, key, i) CROSS JOIN LATERAL (
      SELECT * FROM node AS a WHERE a.parent = c.p AND a.k = c.key
      UNION ALL SELECT * FROM node AS b WHERE b.parent >= c.p || '\x2f'::bytea || c.key
        AND b.parent < c.p || '\x2f'::bytea || c.key || '\x30'::bytea
        AND (b.parent = c.p || '\x2f'::bytea || c.key OR b.parent >= c.p || '\x2f'::bytea || c.key || '\x2f'::bytea)) AS n;
END $f$;
CREATE OR REPLACE FUNCTION twinpix_set_leaf(shared int8[], excl int8[], p bytea, key bytea, r smallint,
                                            n numeric, s bytea, f boolean) RETURNS int LANGUAGE plpgsql AS $f$
DECLARE c int;
BEGIN
  PERFORM twinpix_lock(shared, excl);
  UPDATE node SET rank = r, num = n, str = s, flt = f WHERE parent = p AND k = key AND rank <> 5;
  GET DIAGNOSTICS c = ROW_COUNT;
  RETURN c;
END $f$;
)sql";

// Only one session at a time makes the schema; the number is this store's own.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7240203917154261)";

struct Statement {
  const char* name;
  const char* sql;
};

// Every statement; parameters are always bound, never spliced into the text.
const Statement kStatements[] = {
    // A node's row and the rows below it: two index ranges ([P, P0) holds P and P/..., and only
    // rarely a sibling's rows, which the filter drops).
    {"below",
     "SELECT parent, k, rank, num::text, str, flt FROM node WHERE parent = $1::bytea AND k = $2::bytea "
     "UNION ALL SELECT parent, k, rank, num::text, str, flt FROM node WHERE parent >= $3::bytea "
     "AND parent < $5::bytea AND (parent = $3::bytea OR parent >= $4::bytea)"},
    {"all", "SELECT parent, k, rank, num::text, str, flt FROM node"},
    {"keys_asc", "SELECT k FROM node WHERE parent = $1::bytea ORDER BY k LIMIT $2::int8"},
    {"keys_desc", "SELECT k FROM node WHERE parent = $1::bytea ORDER BY k DESC LIMIT $2::int8"},
    {"by_child_asc",
     "SELECT parent FROM node WHERE grand = $1::bytea AND k = $2::bytea "
     "ORDER BY rank, num, substr(str, 1, 200), str, parent LIMIT $3::int8"},
    {"by_child_desc",
     "SELECT parent FROM node WHERE grand = $1::bytea AND k = $2::bytea "
     "ORDER BY rank DESC, num DESC, substr(str, 1, 200) DESC, str DESC, parent DESC LIMIT $3::int8"},
    {"missing_asc",
     "SELECT c.k FROM node AS c WHERE c.parent = $1::bytea AND NOT EXISTS "
     "(SELECT 1 FROM node AS g WHERE g.parent = $3::bytea || c.k AND g.k = $2::bytea) ORDER BY c.k LIMIT $4::int8"},
    {"missing_desc",
     "SELECT c.k FROM node AS c WHERE c.parent = $1::bytea AND NOT EXISTS "
     "(SELECT 1 FROM node AS g WHERE g.parent = $3::bytea || c.k AND g.k = $2::bytea) ORDER BY c.k DESC "
     "LIMIT $4::int8"},
    // The listed children of $1 with everything below them; the first column is the child's
    // place in the list.
    {"children",
     "SELECT c.i, n.parent, n.k, n.rank, n.num::text, n.str, n.flt "
     "FROM unnest($2::bytea[]) WITH ORDINALITY AS c(key, i) CROSS JOIN LATERAL ("
     " SELECT * FROM node WHERE parent = $1::bytea AND k = c.key"
     // One range for the rows below: [P, P0) holds P and P/..., and only rarely a sibling's
     // rows (a key that continues the child's key with a byte below '/'), which the filter drops.
     " UNION ALL SELECT * FROM node WHERE parent >= $1::bytea || '\\x2f'::bytea || c.key"
     "   AND parent < $1::bytea || '\\x2f'::bytea || c.key || '\\x30'::bytea"
     "   AND (parent = $1::bytea || '\\x2f'::bytea || c.key"
     "        OR parent >= $1::bytea || '\\x2f'::bytea || c.key || '\\x2f'::bytea)) AS n"},
    // The last $3 children of $1 by their child $2, with everything below them, in one statement
    // (one snapshot, one round trip): the top of a board. $4 is where a child's key starts in the
    // ordering row's parent.
    {"top_last",
     // Each rank's last $3 apart (numbers off node_by_number without a sort), then the last $3 of
     // those few.
     "WITH top AS (SELECT substr(parent, $4::int) AS key, row_number() OVER (ORDER BY rank DESC, num DESC, "
     " s DESC, str DESC, parent DESC) AS i FROM ("
     " (SELECT parent, rank, num, substr(str, 1, 200) AS s, str FROM node WHERE grand = $1::bytea AND k = $2::bytea"
     "  AND rank > 3 ORDER BY rank DESC, num DESC, substr(str, 1, 200) DESC, str DESC, parent DESC LIMIT $3::int8)"
     " UNION ALL (SELECT parent, 3::smallint, num, NULL::bytea, NULL::bytea FROM node WHERE grand = $1::bytea"
     "  AND k = $2::bytea AND rank = 3 ORDER BY num DESC, parent DESC LIMIT $3::int8)"
     " UNION ALL (SELECT parent, rank, num, NULL::bytea, NULL::bytea FROM node WHERE grand = $1::bytea"
     "  AND k = $2::bytea AND rank < 3 ORDER BY rank DESC, parent DESC LIMIT $3::int8)) AS u"
     " ORDER BY rank DESC, num DESC, s DESC, str DESC, parent DESC LIMIT $3::int8) "
     "SELECT c.i, n.parent, n.k, n.rank, n.num::text, n.str, n.flt, c.key FROM top AS c CROSS JOIN LATERAL ("
     " SELECT * FROM node WHERE parent = $1::bytea AND k = c.key"
     // One range for the rows below: [P, P0) holds P and P/..., and only rarely a sibling's
     // rows (a key that continues the child's key with a byte below '/'), which the filter drops.
     " UNION ALL SELECT * FROM node WHERE parent >= $1::bytea || '\\x2f'::bytea || c.key"
     "   AND parent < $1::bytea || '\\x2f'::bytea || c.key || '\\x30'::bytea"
     "   AND (parent = $1::bytea || '\\x2f'::bytea || c.key"
     "        OR parent >= $1::bytea || '\\x2f'::bytea || c.key || '\\x2f'::bytea)) AS n"},
    {"lock", "SELECT twinpix_lock($1::int8[], $2::int8[])"},
    {"lock_below", "SELECT * FROM twinpix_lock_below($1::int8[], $2::int8[], $3::bytea[], $4::bytea[])"},
    {"set_leaf",
     "SELECT twinpix_set_leaf($1::int8[], $2::int8[], $3::bytea, $4::bytea, $5::smallint, $6::numeric, $7::bytea, "
     "$8::boolean)"},
    {"update_leaf",
     "UPDATE node SET rank = $3::smallint, num = $4::numeric, str = $5::bytea, flt = $6::boolean "
     "WHERE parent = $1::bytea AND k = $2::bytea AND rank <> 5"},
    {"upsert_object",
     "INSERT INTO node (parent, k, grand, rank) VALUES ($1::bytea, $2::bytea, $3::bytea, 5) "
     "ON CONFLICT (parent, k) DO UPDATE SET rank = 5, num = NULL, str = NULL, flt = false WHERE node.rank <> 5"},
    {"insert",
     "INSERT INTO node (parent, k, grand, rank, num, str, flt) SELECT * FROM unnest($1::bytea[], $2::bytea[], "
     "$3::bytea[], $4::smallint[], $5::numeric[], $6::bytea[], $7::boolean[])"},
    {"delete_tree",
     "DELETE FROM node WHERE (parent = $1::bytea AND k = $2::bytea) OR parent = $3::bytea "
     "OR (parent >= $4::bytea AND parent < $5::bytea)"},
    {"delete_node", "DELETE FROM node WHERE parent = $1::bytea AND k = $2::bytea"},
    {"delete_all", "DELETE FROM node"},
    {"has_children", "SELECT 1 FROM node WHERE parent = $1::bytea LIMIT 1"},
};

bool Retryable(const char* state) {
  // deadlock_detected, serialization_failure
  return state && (std::strcmp(state, "40P01") == 0 || std::strcmp(state, "40001") == 0);
}

class PgFailure : public StoreError {
 public:
  PgFailure(const std::string& message, bool retry)
      : StoreError(StoreError::Kind::Storage, message), retry_(retry) {}
  bool retry() const { return retry_; }

 private:
  bool retry_;
};

// A result that is cleared when it goes.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int Rows() const { return PQntuples(r_); }
  bool Null(int row, int col) const { return PQgetisnull(r_, row, col); }
  std::string_view Bytes(int row, int col) const {
    return std::string_view(PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col)));
  }
  // Binary int2, int4 or int8, big-endian.
  int64_t Int(int row, int col) const {
    auto b = Bytes(row, col);
    int64_t v = (b.empty() || static_cast<signed char>(b[0]) >= 0) ? 0 : -1;
    for (char c : b) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
  }
  bool Bool(int row, int col) const { return !Null(row, col) && Bytes(row, col) == std::string_view("\x01", 1); }
  std::string_view Text(int row, int col) const { return Bytes(row, col); }
  // Rows an UPDATE or DELETE changed.
  int64_t Affected() const { return std::strtoll(PQcmdTuples(r_), nullptr, 10); }

 private:
  PGresult* r_;
};

// Bound parameters: bytea in binary, everything else as text.
class Params {
 public:
  Params& Bytes(std::string_view v) { return Add(std::string(v), 1); }
  Params& OptBytes(const std::optional<std::string>& v) { return v ? Bytes(*v) : Null(); }
  Params& Text(std::string v) { return Add(std::move(v), 0); }
  Params& Int(int64_t v) { return Text(std::to_string(v)); }
  Params& Null() {
    values_.emplace_back();
    nulls_.push_back(true);
    formats_.push_back(0);
    return *this;
  }
  int Count() const { return static_cast<int>(values_.size()); }
  void Fill(std::vector<const char*>& v, std::vector<int>& len) const {
    for (size_t i = 0; i < values_.size(); ++i) {
      v.push_back(nulls_[i] ? nullptr : values_[i].data());
      len.push_back(static_cast<int>(values_[i].size()));
    }
  }
  const int* Formats() const { return formats_.data(); }

 private:
  Params& Add(std::string v, int format) {
    values_.push_back(std::move(v));
    nulls_.push_back(false);
    formats_.push_back(format);
    return *this;
  }
  std::vector<std::string> values_;
  std::vector<bool> nulls_;
  std::vector<int> formats_;
};

// Array literals in text form.
class ArrayText {
 public:
  void Bytes(std::string_view v) {
    static const char* hex = "0123456789abcdef";
    Sep();
    out_ += "\"\\\\x";
    for (unsigned char c : v) {
      out_ += hex[c >> 4];
      out_ += hex[c & 15];
    }
    out_ += '"';
  }
  void Plain(std::string_view v) {
    Sep();
    out_ += v;
  }
  void Null() { Plain("NULL"); }
  std::string Take() {
    std::string s;
    s.reserve(out_.size() + 2);
    s += '{';
    s += out_;
    s += '}';
    out_.clear();
    n_ = 0;
    return s;
  }
  size_t size() const { return n_; }

 private:
  void Sep() {
    if (n_++) out_ += ',';
  }
  std::string out_;
  size_t n_ = 0;
};

int RankOf(const json& v) {
  if (v.is_boolean()) return v.get<bool>() ? kTrue : kFalse;
  if (v.is_number()) return kNumber;
  if (v.is_string()) return kString;
  return kObject;
}

// The columns num, str, flt of a primitive: numbers as numeric text (integers beyond int64 become
// doubles, as SQLite keeps them), strings as bytes.
struct Cells {
  std::optional<std::string> num;
  std::optional<std::string> str;
  bool flt = false;
};

Cells CellsOf(const json& v) {
  Cells c;
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    c.num = json(static_cast<double>(v.get<uint64_t>())).dump();
    c.flt = true;
  } else if (v.is_number_integer()) {
    c.num = v.dump();
  } else if (v.is_number_float()) {
    c.num = v.dump();
    c.flt = true;
  } else if (v.is_string()) {
    c.str = v.get<std::string>();
  }
  return c;
}

// A row's value from (rank, num::text, str, flt) at columns col..col+3.
json ValueOf(const Result& r, int row, int col) {
  switch (r.Int(row, col)) {
    case kFalse: return false;
    case kTrue: return true;
    case kObject: return json::object();
    case kString: return std::string(r.Bytes(row, col + 2));
    default: break;
  }
  std::string text(r.Text(row, col + 1));
  if (!r.Bool(row, col + 3)) {
    int64_t i = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
    if (ec == std::errc() && end == text.data() + text.size()) return i;
  }
  return std::strtod(text.c_str(), nullptr);
}

// Places a row (parent, k, value) found below the stored path `s` into `root`.
void Place(json& root, std::string_view s, std::string_view parent, std::string_view k, json value) {
  json* at = &root;
  size_t pos = s.size();
  while (pos < parent.size()) {
    size_t next = parent.find('/', pos + 1);
    if (next == std::string::npos) next = parent.size();
    std::string key = KeyFromStored(parent.substr(pos + 1, next - pos - 1));
    json& slot = (*at)[key];
    if (!slot.is_object()) slot = json::object();
    at = &slot;
    pos = next;
  }
  json& slot = (*at)[KeyFromStored(k)];
  if (!(value.is_object() && slot.is_object())) slot = std::move(value);
}

// 64 bits of a stored path, the name of its advisory lock.
int64_t LockOf(std::string_view stored) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : stored) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<int64_t>(h);
}

std::vector<std::string> Prefix(const std::vector<std::string>& keys, size_t n) {
  return std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
}

// The URL as it may be shown: without a password, in the user part or among the parameters.
std::string Shown(const std::string& url) {
  std::string out = url;
  size_t start = out.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t at = out.find('@', start);
  size_t end = out.find_first_of("/?", start);
  if (at != std::string::npos && (end == std::string::npos || at < end)) {
    size_t colon = out.find(':', start);
    if (colon != std::string::npos && colon < at) out.replace(colon, at - colon, ":***");
  }
  for (size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
    size_t stop = out.find('&', p);
    out.replace(p + 9, (stop == std::string::npos ? out.size() : stop) - p - 9, "***");
  }
  return out;
}

// One connection with its prepared statements.
class Conn {
 public:
  explicit Conn(const std::string& url) {
    const char* keys[] = {"dbname", "fallback_application_name", nullptr};
    const char* values[] = {url.c_str(), "twinpix", nullptr};
    pg_ = PQconnectdbParams(keys, values, 1);
    if (!pg_ || PQstatus(pg_) != CONNECTION_OK) {
      std::string why = pg_ ? PQerrorMessage(pg_) : "out of memory";
      PQfinish(pg_);
      pg_ = nullptr;
      throw StoreError(StoreError::Kind::Storage, "cannot open the PostgreSQL store " + Shown(url) + ": " + Trim(why));
    }
    // Commits wait for the log on disk whatever the server's default.
    Exec("SET synchronous_commit = on");
    Exec("SET client_min_messages = warning");
    // The store's statements are short; a generic plan's cost estimate for a list of a few keys can
    // pass the JIT threshold, and compiling it takes milliseconds longer than running it.
    Exec("SET jit = off");
  }
  ~Conn() { PQfinish(pg_); }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  bool Healthy() const { return PQstatus(pg_) == CONNECTION_OK; }

  void Exec(const char* sql) { Check(PQexec(pg_, sql), sql); }

  void PrepareAll() {
    for (const auto& s : kStatements) {
      Check(PQprepare(pg_, s.name, s.sql, 0, nullptr), s.name);
    }
    for (size_t i = 0; i < board_rank::kPgStatementCount; ++i) {
      const auto& s = board_rank::kPgStatements[i];
      Check(PQprepare(pg_, s.name, s.sql, 0, nullptr), s.name);
    }
  }

  Result Run(const char* name, const Params& p) {
    std::vector<const char*> v;
    std::vector<int> len;
    p.Fill(v, len);
    return Check(PQexecPrepared(pg_, name, p.Count(), v.data(), len.data(), p.Formats(), 1), name);
  }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  Result Check(PGresult* r, const char* what) {
    Result out(r);
    auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return out;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(pg_);
    throw PgFailure("store (" + std::string(what) + "): " + Trim(message), Retryable(state));
  }

  PGconn* pg_ = nullptr;
};

struct PgSteps {
  // Two round trips a write: a failed write costs its batch a second run instead.
  static constexpr bool kSavepoints = false;
  static void Begin(Conn& c) { c.Exec("BEGIN"); }
  static void Savepoint(Conn& c) { c.Exec("SAVEPOINT w"); }
  static void Release(Conn& c) { c.Exec("RELEASE SAVEPOINT w"); }
  static void RollbackTo(Conn& c) { c.Exec("ROLLBACK TO SAVEPOINT w"); }
  static void Commit(Conn& c) { c.Exec("COMMIT"); }
  static void Rollback(Conn& c) {
    if (!c.Healthy()) return;
    try {
      c.Exec("ROLLBACK");
    } catch (const StoreError&) {
    }
  }
  // A deadlock or serialization failure: the batch is run again from the start.
  static bool Retry(const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const PgFailure& f) {
      return f.retry();
    } catch (...) {
      return false;
    }
  }
};
using PgGroup = store_group::WriteGroup<Conn, PgSteps>;

class PostgresStore final : public JsonStore::Impl {
  // Runs fn on a connection of the pool; a connection that failed is dropped, one mid-transaction
  // rolled back first.
  template <class Fn>
  auto WithConn(Fn&& fn) {
    std::unique_ptr<Conn> conn = Take();
    try {
      auto out = fn(*conn);
      Give(std::move(conn));
      return out;
    } catch (...) {
      if (conn->Healthy()) {
        try {
          conn->Exec("ROLLBACK");
          Give(std::move(conn));
        } catch (...) {
          Drop();
        }
      } else {
        Drop();
      }
      throw;
    }
  }

  template <class Fn>
  auto Retrying(Fn&& fn) {
    for (int attempt = 0;; ++attempt) {
      try {
        return WithConn(fn);
      } catch (const PgFailure& e) {
        if (!e.retry() || attempt >= 20) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt));
      }
    }
  }

 public:
  PostgresStore(std::string url, const JsonStore::Options& options)
      : url_(std::move(url)), max_(std::max(1, options.connections)) {
    auto conn = std::make_unique<Conn>(url_);
    conn->Exec("BEGIN");
    conn->Exec(kSchemaLock);
    conn->Exec(kSchema);
    conn->Exec(board_rank::kPgSchema);
    conn->Exec("COMMIT");
    conn->PrepareAll();
    free_.push_back(std::move(conn));
    open_ = 1;
    if (options.groupCommit) group_ = PgGroup::Shared(url_, std::chrono::microseconds(options.groupWaitUs));
  }

  json Load(const std::vector<std::string>& keys) override {
    return WithConn([&](Conn& c) { return LoadAt(c, keys); });
  }

  std::vector<StoreChild> Query(const std::vector<std::string>& keys, const StoreQuery& query) override {
    return WithConn([&](Conn& c) {
      if (query.order == StoreQuery::Order::Child && query.limit == StoreQuery::Limit::Last && query.count > 0) {
        if (auto out = TopLast(c, keys, query)) return std::move(*out);
      }
      c.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      auto out = QueryAt(c, keys, query);
      c.Exec("COMMIT");
      return out;
    });
  }

  void Write(const std::vector<std::string>& keys, const json& value) override {
    if (group_) {
      return InGroup([&](Conn& c) {
        if (!keys.empty() && !value.is_null() && !value.is_object() && SetLeaf(c, keys, value)) return;
        Lock(c, keys, value.is_null());
        WriteAt(c, keys, value);
      });
    }
    Retrying([&](Conn& c) {
      // A leaf over a leaf, the common score write: one statement, one commit.
      if (!keys.empty() && !value.is_null() && !value.is_object() && SetLeaf(c, keys, value)) return 0;
      c.Exec("BEGIN");
      Lock(c, keys, value.is_null());
      WriteAt(c, keys, value);
      c.Exec("COMMIT");
      return 0;
    });
  }

  bool CompareAndSet(const std::vector<std::string>& keys, const json& want, const json& next,
                     json* found) override {
    if (group_) {
      bool match = false;
      InGroup([&](Conn& c) {
        Lock(c, keys, next.is_null());
        *found = LoadAt(c, keys);
        match = *found == want;
        if (match) WriteAt(c, keys, next);
      });
      return match;
    }
    return Retrying([&](Conn& c) {
      c.Exec("BEGIN");
      Lock(c, keys, next.is_null());
      *found = LoadAt(c, keys);
      bool match = *found == want;
      if (match) WriteAt(c, keys, next);
      c.Exec("COMMIT");
      return match;
    });
  }

  // The update runs between the read and the write with the path's locks held. A removal may
  // leave the parent empty and so needs the parent's lock as well; that is known only once the
  // update has run, so it starts again holding that lock from the beginning rather than taking it
  // on top of the shared one (two writers doing so would deadlock).
  JsonStore::TransactionResult Transaction(const std::vector<std::string>& keys,
                                           const JsonStore::TransactionUpdate& update, int) override {
    bool removal = false;
    if (group_) {
      // As below, with a savepoint of its own in place of a transaction.
      JsonStore::TransactionResult result;
      InGroup([&](Conn& c) {
        c.Exec("SAVEPOINT t");
        for (;;) {
          Lock(c, keys, removal);
          json current = LoadAt(c, keys);
          std::optional<json> next = update(current);
          if (!next || *next == current) {
            result = JsonStore::TransactionResult{next.has_value(), std::move(current)};
            break;
          }
          if (next->is_null() && !removal && keys.size() >= 2) {
            c.Exec("ROLLBACK TO SAVEPOINT t");
            removal = true;
            continue;
          }
          WriteAt(c, keys, *next);
          result = JsonStore::TransactionResult{true, std::move(*next)};
          break;
        }
        c.Exec("RELEASE SAVEPOINT t");
      });
      return result;
    }
    return Retrying([&](Conn& c) {
      for (;;) {
        c.Exec("BEGIN");
        Lock(c, keys, removal);
        json current = LoadAt(c, keys);
        std::optional<json> next = update(current);
        if (!next || *next == current) {
          c.Exec("COMMIT");
          return JsonStore::TransactionResult{next.has_value(), std::move(current)};
        }
        if (next->is_null() && !removal && keys.size() >= 2) {
          c.Exec("ROLLBACK");
          removal = true;
          continue;
        }
        WriteAt(c, keys, *next);
        c.Exec("COMMIT");
        return JsonStore::TransactionResult{true, std::move(*next)};
      }
    });
  }

  bool Apply(const std::vector<KeyedValue>& expected, const std::vector<KeyedValue>& writes,
             std::vector<json>& found) override {
    if (group_) {
      bool match = false;
      InGroup([&](Conn& c) { match = ApplyIn(c, expected, writes, found); });
      return match;
    }
    return Retrying([&](Conn& c) {
      c.Exec("BEGIN");
      bool match = ApplyIn(c, expected, writes, found);
      c.Exec("COMMIT");
      return match;
    });
  }

  // Apply's work inside a transaction.
  bool ApplyIn(Conn& c, const std::vector<KeyedValue>& expected, const std::vector<KeyedValue>& writes,
               std::vector<json>& found) {
    found.clear();
    // Every lock in one call, in one order, so two of these meet without a deadlock more often.
    ArrayText shared, excl;
    std::set<int64_t> sharedIds, exclIds;
    // Each path locks its node (a removal its parent too) and shares its ancestors. A call over
    // many paths (the weekly clear of every score) would need more locks than the server's lock
    // table holds, so past kManyLocks it locks the paths' deepest common ancestor alone: every
    // writer below it shares that lock, so the order is the same.
    constexpr size_t kManyLocks = 256;
    size_t common = std::string::npos;  // the common ancestor's depth
    const std::vector<std::string>* first = nullptr;
    auto add = [&](const std::vector<std::string>& keys, bool removal) {
      const size_t d = keys.size();
      const size_t firstExcl = (removal && d >= 2) ? d - 1 : d;
      if (!first) first = &keys;
      size_t same = 0;
      while (same < firstExcl && same < first->size() && (*first)[same] == keys[same]) ++same;
      common = std::min(common, same);
      for (size_t i = 0; i <= d; ++i) (i < firstExcl ? sharedIds : exclIds).insert(LockOf(StoredPath(Prefix(keys, i))));
    };
    for (const auto& [keys, v] : expected) add(keys, false);
    for (const auto& [keys, v] : writes) add(keys, v.is_null());
    if (exclIds.size() > kManyLocks && first) {
      sharedIds.clear();
      exclIds.clear();
      for (size_t i = 0; i < common; ++i) sharedIds.insert(LockOf(StoredPath(Prefix(*first, i))));
      exclIds.insert(LockOf(StoredPath(Prefix(*first, common))));
    }
    for (int64_t id : exclIds) {
      sharedIds.erase(id);
      excl.Plain(std::to_string(id));
    }
    for (int64_t id : sharedIds) shared.Plain(std::to_string(id));
    bool match = true;
    const bool root = std::any_of(expected.begin(), expected.end(), [](const auto& e) { return e.first.empty(); });
    if (expected.empty() || root) {
      c.Run("lock", Params().Text(shared.Take()).Text(excl.Take()));
      for (const auto& [keys, want] : expected) found.push_back(LoadAt(c, keys));
    } else {
      // The locks and every expected value in one round trip.
      ArrayText parents, ks;
      for (const auto& [keys, want] : expected) {
        parents.Bytes(StoredPath(Prefix(keys, keys.size() - 1)));
        ks.Bytes(StoredKey(keys.back()));
      }
      Result r = c.Run("lock_below", Params().Text(shared.Take()).Text(excl.Take()).Text(parents.Take()).Text(ks.Take()));
      std::vector<Found> each;
      for (const auto& [keys, want] : expected) each.emplace_back(keys);
      for (int row = 0; row < r.Rows(); ++row) each[static_cast<size_t>(r.Int(row, 0) - 1)].Add(r, row, 1);
      for (auto& f : each) found.push_back(f.Take());
    }
    for (size_t i = 0; i < expected.size(); ++i) match = match && found[i] == expected[i].second;
    if (match)
      for (const auto& [keys, value] : writes) WriteAt(c, keys, value);
    return match;
  }

  void Checkpoint() override {}

  BoardPlace BoardAround(const std::string& key, int neighbours) override {
    return WithConn([&](Conn& c) {
      c.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      BoardReader reader(*this, c);
      BoardPlace place = board_rank::Around(reader, key, neighbours);
      c.Exec("COMMIT");
      return place;
    });
  }

  std::vector<std::string> Keys(const std::vector<std::string>& keys) override {
    return WithConn([&](Conn& c) {
      Params p;
      p.Bytes(StoredPath(keys)).Null();  // LIMIT NULL is no limit
      std::vector<std::string> out = Column(c.Run("keys_asc", p));
      for (auto& k : out) k = KeyFromStored(k);
      return out;
    });
  }

 private:
  // Group mode: body(connection) as a part of the group's next batch.
  void InGroup(const std::function<void(Conn&)>& body) {
    WithConn([&](Conn& mine) {
      group_->Run(mine, body);
      return 0;
    });
  }

  // A leaf over a leaf with its locks, in one statement; false when no such leaf was there.
  static bool SetLeaf(Conn& c, const std::vector<std::string>& keys, const json& value) {
    auto [shared, excl] = Locks(keys, false);
    Cells cells = CellsOf(value);
    Params p;
    p.Text(shared).Text(excl);
    p.Bytes(StoredPath(Prefix(keys, keys.size() - 1))).Bytes(StoredKey(keys.back())).Int(RankOf(value));
    cells.num ? p.Text(*cells.num) : p.Null();
    p.OptBytes(cells.str).Text(cells.flt ? "t" : "f");
    return c.Run("set_leaf", p).Int(0, 0) == 1;
  }

  std::unique_ptr<Conn> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (!free_.empty()) {
        auto c = std::move(free_.back());
        free_.pop_back();
        return c;
      }
      if (open_ < max_) {
        ++open_;
        lock.unlock();
        try {
          auto c = std::make_unique<Conn>(url_);
          c->PrepareAll();
          return c;
        } catch (...) {
          Drop();
          throw;
        }
      }
      ready_.wait(lock);
    }
  }

  void Give(std::unique_ptr<Conn> c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(std::move(c));
    }
    ready_.notify_one();
  }

  void Drop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --open_;
    }
    ready_.notify_one();
  }

  // Shared locks on the ancestors, exclusive on the node, and on its parent too when the write
  // may remove the parent.
  // Both lists ascending, a number in one only (exclusive where both would hold it).
  static std::pair<std::string, std::string> Locks(const std::vector<std::string>& keys, bool removal) {
    size_t d = keys.size();
    size_t firstExcl = (removal && d >= 2) ? d - 1 : d;
    std::vector<std::pair<int64_t, bool>> locks;  // number, exclusive
    for (size_t i = 0; i <= d; ++i) locks.emplace_back(LockOf(StoredPath(Prefix(keys, i))), i >= firstExcl);
    std::sort(locks.begin(), locks.end());
    ArrayText shared, excl;
    for (size_t i = 0; i < locks.size(); ++i) {
      const bool sameNext = i + 1 < locks.size() && locks[i + 1].first == locks[i].first;
      if (sameNext) continue;  // the later one of a pair is the exclusive one when either is
      (locks[i].second ? excl : shared).Plain(std::to_string(locks[i].first));
    }
    return {shared.Take(), excl.Take()};
  }

  static void Lock(Conn& c, const std::vector<std::string>& keys, bool removal) {
    auto [shared, excl] = Locks(keys, removal);
    c.Run("lock", Params().Text(shared).Text(excl));
  }

  json LoadAt(Conn& c, const std::vector<std::string>& keys) {
    if (keys.empty()) {
      Result r = c.Run("all", Params());
      json root = json::object();
      for (int i = 0; i < r.Rows(); ++i) Place(root, "", r.Bytes(i, 0), r.Bytes(i, 1), ValueOf(r, i, 2));
      return root.empty() ? json() : root;
    }
    const std::string parent = StoredPath(Prefix(keys, keys.size() - 1));
    const std::string key = StoredKey(keys.back());
    const std::string self = parent + "/" + key;
    Result r = c.Run("below", Params().Bytes(parent).Bytes(key).Bytes(self).Bytes(self + "/").Bytes(self + "0"));
    Found found(keys);
    for (int i = 0; i < r.Rows(); ++i) found.Add(r, i, 0);
    return found.Take();
  }

  // The value at a path, from its own row and the rows below it, as they are read.
  class Found {
   public:
    explicit Found(const std::vector<std::string>& keys)
        : parent_(StoredPath(Prefix(keys, keys.size() - 1))), self_(parent_ + "/" + StoredKey(keys.back())) {}
    // The row `row` of r whose parent and key are at columns col and col + 1, its value after them.
    void Add(const Result& r, int row, int col) {
      if (r.Bytes(row, col) == parent_) leaf_ = ValueOf(r, row, col + 2);
      else Place(below_, self_, r.Bytes(row, col), r.Bytes(row, col + 1), ValueOf(r, row, col + 2));
    }
    json Take() {
      if (!below_.empty()) return std::move(below_);
      return leaf_.is_object() ? json() : std::move(leaf_);
    }

   private:
    const std::string parent_, self_;
    json below_ = json::object();
    json leaf_;
  };

  std::vector<std::string> Column(Result r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.Rows(); ++i) out.emplace_back(r.Bytes(i, 0));
    return out;
  }

  std::vector<StoreChild> QueryAt(Conn& c, const std::vector<std::string>& keys, const StoreQuery& query) {
    const std::string s = StoredPath(keys);
    const int64_t n = query.limit == StoreQuery::Limit::None ? -1 : static_cast<int64_t>(query.count);
    // LIMIT NULL is no limit.
    auto limit = [](Params& p, int64_t v) -> Params& { return v < 0 ? p.Null() : p.Int(v); };
    auto keysBy = [&](const char* name, int64_t lim) {
      Params p;
      p.Bytes(s);
      return Column(c.Run(name, limit(p, lim)));
    };
    auto missing = [&](const char* name, const std::string& child, int64_t lim) {
      Params p;
      p.Bytes(s).Bytes(child).Bytes(s + "/");
      return Column(c.Run(name, limit(p, lim)));
    };
    auto ranked = [&](const char* name, const std::string& child, int64_t lim) {
      Params p;
      p.Bytes(s).Bytes(child);
      auto parents = Column(c.Run(name, limit(p, lim)));
      for (auto& k : parents) k = k.substr(s.size() + 1);
      return parents;
    };

    std::vector<std::string> order;  // stored keys of the children, in the query's order
    if (n == 0) {
    } else if (query.order == StoreQuery::Order::Key) {
      if (query.limit == StoreQuery::Limit::Last) {
        order = keysBy("keys_desc", n);
        std::reverse(order.begin(), order.end());
      } else {
        order = keysBy("keys_asc", n);
      }
    } else {
      const std::string child = StoredKey(query.child);
      if (query.limit == StoreQuery::Limit::Last) {
        auto top = ranked("by_child_desc", child, n);
        std::reverse(top.begin(), top.end());
        if (static_cast<int64_t>(top.size()) < n) {
          order = missing("missing_desc", child, n - static_cast<int64_t>(top.size()));
          std::reverse(order.begin(), order.end());
        }
        order.insert(order.end(), top.begin(), top.end());
      } else {
        order = missing("missing_asc", child, n);
        if (n < 0 || static_cast<int64_t>(order.size()) < n) {
          auto rest = ranked("by_child_asc", child, n < 0 ? -1 : n - static_cast<int64_t>(order.size()));
          order.insert(order.end(), rest.begin(), rest.end());
        }
      }
    }
    std::vector<json> values = ChildrenOf(c, s, order);
    std::vector<StoreChild> out(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      out[i].key = KeyFromStored(order[i]);
      out[i].value = std::move(values[i]);
    }
    return out;
  }

  // The board's place of one player, over this connection's open transaction.
  class BoardReader final : public board_rank::Reader {
   public:
    BoardReader(PostgresStore& store, Conn& c) : store_(store), c_(c) {}
    Place PlaceOf(const std::string& key) override {
      Result r = c_.Run("board_place", Params().Bytes(key));
      Place p;
      p.players = r.Int(0, 1);
      if (r.Null(0, 0)) return p;
      p.score = Number(r.Text(0, 0));
      p.ahead = r.Int(0, 2);
      return p;
    }
    // Both sides in one round trip: each side's keys, the nearest scores' included.
    std::vector<std::string> Beside(const json&, const std::string& key, bool before, int n) override {
      if (!near_) {
        near_.emplace();
        Result r = c_.Run("board_near", Params().Bytes(key).Int(n));
        for (int i = 0; i < r.Rows(); ++i)
          (r.Int(i, 0) < 0 ? near_->first : near_->second).push_back(PlayerKey(r.Bytes(i, 1)));
      }
      return before ? near_->first : near_->second;
    }
    std::optional<Group> Next(const json&, bool, int) override { return std::nullopt; }  // Beside gave the whole side
    std::vector<json> Records(const std::vector<std::string>& keys) override {
      return store_.ChildrenOf(c_, "/UsersNew", keys);
    }

   private:
    static json Number(std::string_view text) {
      int64_t i = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
      if (ec == std::errc() && end == text.data() + text.size()) return i;
      return std::strtod(std::string(text).c_str(), nullptr);
    }
    static std::string PlayerKey(std::string_view parent) { return std::string(parent.substr(std::min<size_t>(10, parent.size()))); }
    PostgresStore& store_;
    Conn& c_;
    std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> near_;
  };

  // The values of the children `order` (stored keys) of the stored path `s`, in that order.
  std::vector<json> ChildrenOf(Conn& c, const std::string& s, const std::vector<std::string>& order) {
    std::vector<json> out(order.size());
    if (order.empty()) return out;
    ArrayText list;
    for (const auto& k : order) list.Bytes(k);
    Result r = c.Run("children", Params().Bytes(s).Text(list.Take()));
    std::vector<json> objects(order.size(), json::object());
    for (int i = 0; i < r.Rows(); ++i) {
      size_t at = static_cast<size_t>(r.Int(i, 0)) - 1;
      if (r.Bytes(i, 1) == s) {
        out[at] = ValueOf(r, i, 3);
      } else {
        Place(objects[at], s + "/" + order[at], r.Bytes(i, 1), r.Bytes(i, 2), ValueOf(r, i, 3));
      }
    }
    for (size_t i = 0; i < order.size(); ++i)
      if (!objects[i].empty()) out[i] = std::move(objects[i]);
    return out;
  }

  // The top of the children by a child in one statement; nothing when fewer children have that
  // child than asked, as the children without it then come into the answer.
  std::optional<std::vector<StoreChild>> TopLast(Conn& c, const std::vector<std::string>& keys,
                                                 const StoreQuery& query) {
    const std::string s = StoredPath(keys);
    Params p;
    p.Bytes(s).Bytes(StoredKey(query.child)).Int(static_cast<int64_t>(query.count)).Int(static_cast<int64_t>(s.size() + 2));
    Result r = c.Run("top_last", p);
    size_t found = 0;
    for (int i = 0; i < r.Rows(); ++i) found = std::max(found, static_cast<size_t>(r.Int(i, 0)));
    if (found < query.count) return std::nullopt;
    // Row i of the ordering is the i-th from the top; the answer is ascending.
    std::vector<std::string> order(found);
    std::vector<StoreChild> out(found);
    std::vector<json> objects(found, json::object());
    for (int i = 0; i < r.Rows(); ++i) {
      size_t at = found - static_cast<size_t>(r.Int(i, 0));
      if (order[at].empty()) order[at] = std::string(r.Bytes(i, 7));
      if (r.Bytes(i, 1) == s) {
        out[at].value = ValueOf(r, i, 3);
      } else {
        Place(objects[at], s + "/" + order[at], r.Bytes(i, 1), r.Bytes(i, 2), ValueOf(r, i, 3));
      }
    }
    for (size_t i = 0; i < found; ++i) {
      out[i].key = KeyFromStored(order[i]);
      if (!objects[i].empty()) out[i].value = std::move(objects[i]);
    }
    return out;
  }

  // The rows of a normalized value, inserted in batches.
  class Rows {
   public:
    explicit Rows(Conn& c) : c_(c) {}
    void Add(const std::string& parent, const std::optional<std::string>& grand, const std::string& key,
             const json& value) {
      parent_.Bytes(parent);
      k_.Bytes(key);
      grand ? grand_.Bytes(*grand) : grand_.Null();
      rank_.Plain(std::to_string(RankOf(value)));
      Cells cells = CellsOf(value);
      cells.num ? num_.Plain(*cells.num) : num_.Null();
      cells.str ? str_.Bytes(*cells.str) : str_.Null();
      flt_.Plain(cells.flt ? "t" : "f");
      if (k_.size() >= 2000) Flush();
    }
    void Flush() {
      if (!k_.size()) return;
      c_.Run("insert", Params()
                           .Text(parent_.Take())
                           .Text(k_.Take())
                           .Text(grand_.Take())
                           .Text(rank_.Take())
                           .Text(num_.Take())
                           .Text(str_.Take())
                           .Text(flt_.Take()));
    }

   private:
    Conn& c_;
    ArrayText parent_, k_, grand_, rank_, num_, str_, flt_;
  };

  void Emit(Rows& rows, const std::string& parent, const std::optional<std::string>& grand, const std::string& key,
            const json& value) {
    rows.Add(parent, grand, key, value);
    if (!value.is_object()) return;
    std::string self = parent + "/" + key;
    for (const auto& [k, c] : value.items()) Emit(rows, self, parent, StoredKey(k), c);
  }

  // Writes a normalized value inside a transaction that holds the locks of Locks().
  void WriteAt(Conn& c, const std::vector<std::string>& keys, const json& value) {
    Rows rows(c);
    if (keys.empty()) {
      c.Run("delete_all", Params());
      if (value.is_null()) return;
      for (const auto& [k, v] : value.items()) Emit(rows, "", std::nullopt, StoredKey(k), v);
      rows.Flush();
      return;
    }
    const size_t d = keys.size();
    const std::string parent = StoredPath(Prefix(keys, d - 1));
    const std::string key = StoredKey(keys.back());
    const std::string self = parent + "/" + key;
    std::optional<std::string> grand;
    if (d >= 2) grand = StoredPath(Prefix(keys, d - 2));

    if (!value.is_null() && !value.is_object()) {
      Cells cells = CellsOf(value);
      Params p;
      p.Bytes(parent).Bytes(key).Int(RankOf(value));
      cells.num ? p.Text(*cells.num) : p.Null();
      p.OptBytes(cells.str).Text(cells.flt ? "t" : "f");
      if (c.Run("update_leaf", p).Affected() == 1) return;
    }
    c.Run("delete_tree", Params().Bytes(parent).Bytes(key).Bytes(self).Bytes(self + "/").Bytes(self + "0"));

    if (value.is_null()) {
      // Parents left without children stop existing. The parent is locked already; a parent
      // further up is locked before it is looked at, so no writer below it is half done.
      for (size_t i = d - 1; i >= 1; --i) {
        std::string at = StoredPath(Prefix(keys, i));
        if (i < d - 1) c.Run("lock", Params().Text("{}").Text("{" + std::to_string(LockOf(at)) + "}"));
        Params p;
        p.Bytes(at);
        if (c.Run("has_children", p).Rows() > 0) break;
        c.Run("delete_node", Params().Bytes(StoredPath(Prefix(keys, i - 1))).Bytes(StoredKey(keys[i - 1])));
      }
      return;
    }
    for (size_t i = 1; i < d; ++i) {
      std::optional<std::string> g;
      if (i >= 2) g = StoredPath(Prefix(keys, i - 2));
      c.Run("upsert_object", Params().Bytes(StoredPath(Prefix(keys, i - 1))).Bytes(StoredKey(keys[i - 1])).OptBytes(g));
    }
    Emit(rows, parent, grand, key, value);
    rows.Flush();
  }

  const std::string url_;
  const int max_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Conn>> free_;
  int open_ = 0;
  std::shared_ptr<PgGroup> group_;  // set when writes commit in groups
};

}  // namespace

std::unique_ptr<JsonStore::Impl> MakePostgresStore(const std::string& url, const JsonStore::Options& options) {
  return std::make_unique<PostgresStore>(url, options);
}
