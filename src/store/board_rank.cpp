#include "store/board_rank.h"

#include "store/json_store.h"
#include "store/keys.h"
#include "store/store_error.h"

#include <sqlite3.h>

#include <algorithm>

using json = nlohmann::json;

namespace board_rank {

BoardPlace Around(Reader& reader, const std::string& key, int neighbours) {
  BoardPlace out;
  const std::string me = store_keys::StoredKey(key);
  const Reader::Place found = reader.PlaceOf(me);
  out.players = found.players;
  const std::optional<json>& score = found.score;
  if (!score) return out;
  const int64_t rank = found.ahead + 1;
  out.rank = rank;
  // Nearest first on each side: the same score's keys next to this one, then the nearest scores'.
  auto side = [&](bool higher) {
    if (neighbours <= 0) return std::vector<std::string>();
    std::vector<std::string> keys = reader.Beside(*score, me, higher, neighbours);
    json at = *score;
    while (static_cast<int>(keys.size()) < neighbours) {
      auto group = reader.Next(at, higher, neighbours - static_cast<int>(keys.size()));
      if (!group || group->keys.empty()) break;
      keys.insert(keys.end(), group->keys.begin(), group->keys.end());
      at = group->score;
    }
    return keys;
  };
  const std::vector<std::string> up = side(true), down = side(false);
  std::vector<std::string> all = up;
  all.push_back(me);
  all.insert(all.end(), down.begin(), down.end());
  std::vector<json> records = reader.Records(all);
  records.resize(all.size());
  for (size_t i = 0; i < up.size(); ++i)
    out.above.push_back(BoardNeighbour{rank - 1 - static_cast<int64_t>(i), store_keys::KeyFromStored(up[i]), std::move(records[i])});
  std::reverse(out.above.begin(), out.above.end());
  out.record = std::move(records[up.size()]);
  for (size_t i = 0; i < down.size(); ++i)
    out.below.push_back(BoardNeighbour{rank + 1 + static_cast<int64_t>(i), store_keys::KeyFromStored(down[i]),
                                       std::move(records[up.size() + 1 + i])});
  return out;
}

namespace {

// What the board shows of a player, whatever else the record holds.
json Shown(int64_t rank, const json& record) {
  json out{{"rank", rank}};
  if (!record.is_object()) return out;
  for (const char* field : {"Name", "Country", "AvatarIndex", "Score"}) {
    auto it = record.find(field);
    if (it != record.end() && (it->is_string() || it->is_number())) out[field] = *it;
  }
  return out;
}

}  // namespace

json Answer(JsonStore& store, const std::string& device) {
  const BoardPlace place = store.BoardAround(device, kNeighbours);
  json around = json::array();
  if (place.rank) {
    for (const auto& n : place.above) around.push_back(Shown(n.rank, n.record));
    json me = Shown(*place.rank, place.record);
    me["you"] = true;
    around.push_back(std::move(me));
    for (const auto& n : place.below) around.push_back(Shown(n.rank, n.record));
  }
  return json{{"device", device},
              {"players", place.players},
              {"rank", place.rank ? json(*place.rank) : json()},
              {"around", std::move(around)}};
}

// ---------------------------------------------------------------- SQLite

#define TWINPIX_ON_BOARD(x) \
  #x ".grand = '/UsersNew' AND " #x ".k = 'Score' AND " #x ".rank = 3 AND " #x ".val > 0"
// '/UsersNew/' is ten characters: a player's key starts at the eleventh of its Score's parent.
#define TWINPIX_COUNT_IN(x)                                                                                      \
  "INSERT INTO board_score (score, n) VALUES (" #x ".val, 1) ON CONFLICT (score) DO UPDATE SET n = n + 1;"       \
  "INSERT INTO board_bucket (score, bucket, n) VALUES (" #x ".val, substr(" #x ".parent, 11, 2), 1) "            \
  "ON CONFLICT (score, bucket) DO UPDATE SET n = n + 1;"
#define TWINPIX_COUNT_OUT(x)                                                                                     \
  "UPDATE board_score SET n = n - 1 WHERE score = " #x ".val;"                                                   \
  "DELETE FROM board_score WHERE score = " #x ".val AND n <= 0;"                                                 \
  "UPDATE board_bucket SET n = n - 1 WHERE score = " #x ".val AND bucket = substr(" #x ".parent, 11, 2);"        \
  "DELETE FROM board_bucket WHERE score = " #x ".val AND bucket = substr(" #x ".parent, 11, 2) AND n <= 0;"

const char* const kSqliteTables =
    "CREATE TABLE IF NOT EXISTS board_score (score NOT NULL PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS board_bucket (score NOT NULL, bucket TEXT NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY (score, bucket)) WITHOUT ROWID;";

const char* const kSqliteTriggers =
    "CREATE TRIGGER IF NOT EXISTS board_insert AFTER INSERT ON node WHEN " TWINPIX_ON_BOARD(new)
    " BEGIN " TWINPIX_COUNT_IN(new) " END;"
    "CREATE TRIGGER IF NOT EXISTS board_delete AFTER DELETE ON node WHEN " TWINPIX_ON_BOARD(old)
    " BEGIN " TWINPIX_COUNT_OUT(old) " END;"
    // An update that leaves the score as it was changes no count.
    "CREATE TRIGGER IF NOT EXISTS board_update_out AFTER UPDATE ON node WHEN " TWINPIX_ON_BOARD(old)
    " AND NOT (" TWINPIX_ON_BOARD(new) " AND new.val = old.val AND new.parent = old.parent)"
    " BEGIN " TWINPIX_COUNT_OUT(old) " END;"
    "CREATE TRIGGER IF NOT EXISTS board_update_in AFTER UPDATE ON node WHEN " TWINPIX_ON_BOARD(new)
    " AND NOT (" TWINPIX_ON_BOARD(old) " AND new.val = old.val AND new.parent = old.parent)"
    " BEGIN " TWINPIX_COUNT_IN(new) " END;";

const char* const kSqliteFill =
    "DELETE FROM board_score; DELETE FROM board_bucket;"
    "INSERT INTO board_score (score, n) SELECT val, count(*) FROM node AS x WHERE " TWINPIX_ON_BOARD(x)
    " GROUP BY val;"
    "INSERT INTO board_bucket (score, bucket, n) SELECT val, substr(parent, 11, 2), count(*) FROM node AS x WHERE "
    TWINPIX_ON_BOARD(x) " GROUP BY val, substr(parent, 11, 2);";

#undef TWINPIX_COUNT_OUT
#undef TWINPIX_COUNT_IN
#undef TWINPIX_ON_BOARD

namespace {

constexpr const char* kPlayers = "/UsersNew/";
constexpr const char* kScores = "SELECT parent FROM node WHERE grand = '/UsersNew' AND k = 'Score' AND rank = 3 AND val = ?1 ";

class SqliteReader final : public Reader {
 public:
  SqliteReader(::sqlite3* db, std::function<std::vector<json>(const std::vector<std::string>&)> records)
      : db_(db), records_(std::move(records)) {
    scoreOf_ = Prepare("SELECT val FROM node WHERE parent = ?1 AND k = 'Score' AND rank = 3 AND val > 0");
    players_ = Prepare("SELECT coalesce(sum(n), 0) FROM board_score");
    ahead_ = Prepare(
        "SELECT (SELECT coalesce(sum(n), 0) FROM board_score WHERE score > ?1)"
        " + (SELECT coalesce(sum(n), 0) FROM board_bucket WHERE score = ?1 AND bucket < substr(?2, 1, 2))"
        " + (SELECT count(*) FROM node WHERE grand = '/UsersNew' AND k = 'Score' AND rank = 3 AND val = ?1"
        "    AND parent >= '/UsersNew/' || substr(?2, 1, 2) AND parent < '/UsersNew/' || ?2)");
    before_ = Prepare((std::string(kScores) + "AND parent < ?2 ORDER BY parent DESC LIMIT ?3").c_str());
    after_ = Prepare((std::string(kScores) + "AND parent > ?2 ORDER BY parent LIMIT ?3").c_str());
    last_ = Prepare((std::string(kScores) + "ORDER BY parent DESC LIMIT ?3").c_str());
    first_ = Prepare((std::string(kScores) + "ORDER BY parent LIMIT ?3").c_str());
    higher_ = Prepare("SELECT score FROM board_score WHERE score > ?1 ORDER BY score LIMIT 1");
    lower_ = Prepare("SELECT score FROM board_score WHERE score < ?1 ORDER BY score DESC LIMIT 1");
  }
  ~SqliteReader() override {
    for (auto* s : all_) sqlite3_finalize(s);
  }

  Place PlaceOf(const std::string& key) override {
    Place p;
    {
      Stmt s(*this, players_);
      if (s.Row()) p.players = sqlite3_column_int64(players_, 0);
    }
    {
      Stmt s(*this, scoreOf_);
      s.Text(1, kPlayers + key);
      if (!s.Row()) return p;
      p.score = s.Value(0);
    }
    Stmt s(*this, ahead_);
    s.Value(1, *p.score).Text(2, key);
    if (s.Row()) p.ahead = sqlite3_column_int64(ahead_, 0);
    return p;
  }
  std::vector<std::string> Beside(const json& score, const std::string& key, bool before, int n) override {
    Stmt s(*this, before ? before_ : after_);
    s.Value(1, score).Text(2, kPlayers + key).Int(3, n);
    return s.Keys();
  }
  std::optional<Group> Next(const json& score, bool higher, int n) override {
    Group g;
    {
      Stmt s(*this, higher ? higher_ : lower_);
      s.Value(1, score);
      if (!s.Row()) return std::nullopt;
      g.score = s.Value(0);
    }
    Stmt s(*this, higher ? last_ : first_);
    s.Value(1, g.score).Int(3, n);
    g.keys = s.Keys();
    return g;
  }
  std::vector<json> Records(const std::vector<std::string>& keys) override { return records_(keys); }

 private:
  // One use of a prepared statement; reset when it ends.
  class Stmt {
   public:
    Stmt(SqliteReader& r, sqlite3_stmt* s) : r_(r), s_(s) {}
    ~Stmt() {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
    Stmt& Text(int i, const std::string& v) {
      sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    Stmt& Int(int i, int64_t v) {
      sqlite3_bind_int64(s_, i, v);
      return *this;
    }
    Stmt& Value(int i, const json& v) {
      if (v.is_number_float()) sqlite3_bind_double(s_, i, v.get<double>());
      else sqlite3_bind_int64(s_, i, v.get<int64_t>());
      return *this;
    }
    json Value(int col) const {
      if (sqlite3_column_type(s_, col) == SQLITE_INTEGER) return sqlite3_column_int64(s_, col);
      return sqlite3_column_double(s_, col);
    }
    bool Row() {
      const int rc = sqlite3_step(s_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      throw StoreError(StoreError::Kind::Storage, std::string("store (board): ") + sqlite3_errmsg(r_.db_));
    }
    // The players' stored keys from the parent column.
    std::vector<std::string> Keys() {
      std::vector<std::string> out;
      const size_t skip = std::char_traits<char>::length(kPlayers);
      while (Row()) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, 0));
        std::string parent(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s_, 0)));
        out.push_back(parent.substr(std::min(skip, parent.size())));
      }
      return out;
    }

   private:
    SqliteReader& r_;
    sqlite3_stmt* s_;
  };

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      throw StoreError(StoreError::Kind::Storage, std::string("store (board): cannot prepare: ") + sqlite3_errmsg(db_));
    all_.push_back(s);
    return s;
  }

  ::sqlite3* db_;
  std::function<std::vector<json>(const std::vector<std::string>&)> records_;
  std::vector<sqlite3_stmt*> all_;
  sqlite3_stmt *scoreOf_, *players_, *ahead_, *before_, *after_, *last_, *first_, *higher_, *lower_;
};

}  // namespace

std::unique_ptr<Reader> MakeSqliteReader(::sqlite3* db,
                                         std::function<std::vector<json>(const std::vector<std::string>&)> records) {
  return std::make_unique<SqliteReader>(db, std::move(records));
}

// ---------------------------------------------------------------- PostgreSQL

#define TWINPIX_ON_BOARD(x) \
  #x ".grand = '/UsersNew'::bytea AND " #x ".k = 'Score'::bytea AND " #x ".rank = 3 AND " #x ".num > 0"

// Counts are split into stripes by the key's last byte, so wins at one score by different players
// do not queue for one row; a count that reaches 0 stays as a row, and readers skip it.
//
// A transaction that changes many scores (the weekly clear, an import, a restore) would update
// the same few count rows again and again, and PostgreSQL keeps every version of a row a running
// transaction has written: each further update walks them all. So the row trigger only appends
// the change to board_delta, and a deferred trigger folds the transaction's changes into the
// counts once, as it commits. No committed transaction leaves rows in board_delta.
const char* const kPgSchema =
    "DO $d$ BEGIN"
    " IF to_regclass('board_score') IS NULL THEN"
    "  LOCK TABLE node IN SHARE ROW EXCLUSIVE MODE;"
    "  CREATE TABLE board_score (score numeric NOT NULL, stripe smallint NOT NULL, n bigint NOT NULL,"
    "   PRIMARY KEY (score, stripe));"
    "  CREATE TABLE board_bucket (score numeric NOT NULL, bucket bytea NOT NULL, n bigint NOT NULL,"
    "   PRIMARY KEY (score, bucket));"
    "  CREATE UNLOGGED TABLE board_delta (tx bigint NOT NULL, score numeric NOT NULL, stripe smallint NOT NULL,"
    "   bucket bytea NOT NULL, n int NOT NULL);"
    "  CREATE INDEX board_delta_tx ON board_delta (tx);"
    "  INSERT INTO board_score SELECT num, get_byte(parent, length(parent) - 1) % 8, count(*) FROM node AS x"
    "   WHERE " TWINPIX_ON_BOARD(x) " GROUP BY 1, 2;"
    "  INSERT INTO board_bucket SELECT num, substr(parent, 11, 2), count(*) FROM node AS x"
    "   WHERE " TWINPIX_ON_BOARD(x) " GROUP BY 1, 2;"
    " END IF;"
    " END $d$;"
    "CREATE OR REPLACE FUNCTION twinpix_board_count() RETURNS trigger LANGUAGE plpgsql AS $f$"
    " BEGIN"
    "  IF TG_OP <> 'INSERT' THEN"
    "   IF " TWINPIX_ON_BOARD(OLD) " THEN"
    "    INSERT INTO board_delta VALUES (txid_current(), OLD.num, get_byte(OLD.parent, length(OLD.parent) - 1) % 8,"
    "     substr(OLD.parent, 11, 2), -1);"
    "   END IF;"
    "  END IF;"
    "  IF TG_OP <> 'DELETE' THEN"
    "   IF " TWINPIX_ON_BOARD(NEW) " THEN"
    "    INSERT INTO board_delta VALUES (txid_current(), NEW.num, get_byte(NEW.parent, length(NEW.parent) - 1) % 8,"
    "     substr(NEW.parent, 11, 2), 1);"
    "   END IF;"
    "  END IF;"
    "  RETURN NULL;"
    " END $f$;"
    // Runs once per change at commit: the first folds them all and marks the transaction (a
    // setting that ends with it), the others return at once. (Asking board_delta instead would
    // walk every row the fold deleted, for each change.)
    "CREATE OR REPLACE FUNCTION twinpix_board_fold() RETURNS trigger LANGUAGE plpgsql AS $f$"
    " DECLARE me bigint := txid_current();"
    " BEGIN"
    "  IF current_setting('twinpix.board_folded', true) = me::text THEN RETURN NULL; END IF;"
    "  PERFORM set_config('twinpix.board_folded', me::text, true);"
    "  WITH d AS (DELETE FROM board_delta WHERE tx = me RETURNING score, stripe, bucket, n),"
    "   s AS (INSERT INTO board_score AS b SELECT score, stripe, sum(n) FROM d GROUP BY 1, 2 HAVING sum(n) <> 0"
    "    ORDER BY 1, 2 ON CONFLICT (score, stripe) DO UPDATE SET n = b.n + EXCLUDED.n)"
    "  INSERT INTO board_bucket AS b SELECT score, bucket, sum(n) FROM d GROUP BY 1, 2 HAVING sum(n) <> 0"
    "   ORDER BY 1, 2 ON CONFLICT (score, bucket) DO UPDATE SET n = b.n + EXCLUDED.n;"
    "  RETURN NULL;"
    " END $f$;"
    "DO $d$ BEGIN"
    " IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'board_fold'"
    "  AND tgrelid = to_regclass('board_delta')) THEN"
    "  CREATE CONSTRAINT TRIGGER board_fold AFTER INSERT ON board_delta DEFERRABLE INITIALLY DEFERRED"
    "   FOR EACH ROW EXECUTE FUNCTION twinpix_board_fold();"
    " END IF;"
    " END $d$;"
    // The keys next to a player's, nearest first on each side (-1 above, 1 below), walked in the
    // database so that a place with its neighbours costs one round trip, not one per score.
    // Planned for each call's score: a plan for any score may read a whole tie group to sort it.
    "CREATE OR REPLACE FUNCTION twinpix_board_near(me bytea, want int) RETURNS TABLE (side int, at bytea)"
    " LANGUAGE plpgsql STABLE SET plan_cache_mode = force_custom_plan AS $f$"
    " DECLARE s numeric; cur numeric; got int; r record;"
    " BEGIN"
    "  SELECT x.num INTO s FROM node x WHERE x.parent = '/UsersNew/'::bytea || me AND x.k = 'Score'::bytea"
    "   AND x.rank = 3 AND x.num > 0;"
    "  IF s IS NULL THEN RETURN; END IF;"
    "  got := 0;"
    "  FOR r IN SELECT x.parent FROM node x WHERE " TWINPIX_ON_BOARD(x) " AND x.num = s"
    "   AND x.parent < '/UsersNew/'::bytea || me ORDER BY x.parent DESC LIMIT want LOOP"
    "   side := -1; at := r.parent; RETURN NEXT; got := got + 1;"
    "  END LOOP;"
    "  cur := s;"
    "  WHILE got < want LOOP"
    "   SELECT b.score INTO cur FROM board_score b WHERE b.score > cur GROUP BY b.score HAVING sum(b.n) > 0"
    "    ORDER BY b.score LIMIT 1;"
    "   EXIT WHEN NOT FOUND;"
    "   FOR r IN SELECT x.parent FROM node x WHERE " TWINPIX_ON_BOARD(x) " AND x.num = cur"
    "    ORDER BY x.parent DESC LIMIT want - got LOOP"
    "    side := -1; at := r.parent; RETURN NEXT; got := got + 1;"
    "   END LOOP;"
    "  END LOOP;"
    "  got := 0;"
    "  FOR r IN SELECT x.parent FROM node x WHERE " TWINPIX_ON_BOARD(x) " AND x.num = s"
    "   AND x.parent > '/UsersNew/'::bytea || me ORDER BY x.parent LIMIT want LOOP"
    "   side := 1; at := r.parent; RETURN NEXT; got := got + 1;"
    "  END LOOP;"
    "  cur := s;"
    "  WHILE got < want LOOP"
    "   SELECT b.score INTO cur FROM board_score b WHERE b.score < cur AND b.score > 0 GROUP BY b.score"
    "    HAVING sum(b.n) > 0 ORDER BY b.score DESC LIMIT 1;"
    "   EXIT WHEN NOT FOUND;"
    "   FOR r IN SELECT x.parent FROM node x WHERE " TWINPIX_ON_BOARD(x) " AND x.num = cur"
    "    ORDER BY x.parent LIMIT want - got LOOP"
    "    side := 1; at := r.parent; RETURN NEXT; got := got + 1;"
    "   END LOOP;"
    "  END LOOP;"
    " END $f$;"
    "CREATE OR REPLACE TRIGGER board_insert AFTER INSERT ON node FOR EACH ROW WHEN (" TWINPIX_ON_BOARD(NEW)
    ") EXECUTE FUNCTION twinpix_board_count();"
    "CREATE OR REPLACE TRIGGER board_delete AFTER DELETE ON node FOR EACH ROW WHEN (" TWINPIX_ON_BOARD(OLD)
    ") EXECUTE FUNCTION twinpix_board_count();"
    "CREATE OR REPLACE TRIGGER board_update AFTER UPDATE ON node FOR EACH ROW WHEN ((" TWINPIX_ON_BOARD(OLD)
    " OR " TWINPIX_ON_BOARD(NEW) ") AND (OLD.rank IS DISTINCT FROM NEW.rank OR OLD.num IS DISTINCT FROM NEW.num))"
    " EXECUTE FUNCTION twinpix_board_count();";

const PgStatement kPgStatements[] = {
    // The player's score, the players in all and those ahead of it, in one round trip.
    {"board_place",
     "WITH me AS (SELECT num FROM node WHERE parent = '/UsersNew/'::bytea || $1::bytea AND k = 'Score'::bytea"
     " AND rank = 3 AND num > 0) "
     "SELECT (SELECT num::text FROM me), (SELECT coalesce(sum(n), 0) FROM board_score)::int8,"
     " ((SELECT coalesce(sum(n), 0) FROM board_score WHERE score > (SELECT num FROM me))"
     " + (SELECT coalesce(sum(n), 0) FROM board_bucket WHERE score = (SELECT num FROM me)"
     "    AND bucket < substr($1::bytea, 1, 2))"
     " + (SELECT count(*) FROM node WHERE grand = '/UsersNew'::bytea AND k = 'Score'::bytea AND rank = 3"
     "    AND num = (SELECT num FROM me) AND parent >= '/UsersNew/'::bytea || substr($1::bytea, 1, 2)"
     "    AND parent < '/UsersNew/'::bytea || $1::bytea))::int8"},
    {"board_near", "SELECT side, at FROM twinpix_board_near($1::bytea, $2::int)"},
};
const size_t kPgStatementCount = sizeof kPgStatements / sizeof kPgStatements[0];

#undef TWINPIX_ON_BOARD

}  // namespace board_rank
