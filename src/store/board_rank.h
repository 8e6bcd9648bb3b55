#pragma once
// A player's place on the week's board: the rank of one record of /UsersNew among every record
// whose Score is a number above 0, highest first, equal scores in key order (the order the top
// list shows them in), with the records just above and below it.
//
// Counting the players above one by one would read the whole board for a player near the bottom,
// so the store keeps counts beside the tree, written by the database's own triggers in the
// transaction of every write that touches a Score under /UsersNew (a win, a void, the weekly
// clear, an operator's write, a restore):
//   board_score   players per score (on PostgreSQL split into a few stripes per score, so that
//                 concurrent wins at one score do not queue for one row)
//   board_bucket  players per score and first two characters (SQLite) or bytes (PostgreSQL) of
//                 the stored key
// A rank is then the players of higher scores (a sum over the scores above), of the same score in
// earlier buckets (a sum over at most a few hundred buckets) and of the same score in the
// player's own bucket before it (a count over a short range of the score index).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
class JsonStore;

struct BoardNeighbour {
  int64_t rank = 0;
  std::string key;
  nlohmann::json record;
};

struct BoardPlace {
  int64_t players = 0;          // players with a score this week
  std::optional<int64_t> rank;  // empty: the record has no score this week
  nlohmann::json record;        // the record itself (null when there is none)
  std::vector<BoardNeighbour> above;  // nearest last: rank - n ... rank - 1
  std::vector<BoardNeighbour> below;  // nearest first: rank + 1 ... rank + n
};

namespace board_rank {

// What the place is computed from, inside one read snapshot of one store. Keys are stored keys
// (store/keys.h); scores are the numbers as the store holds them.
class Reader {
 public:
  virtual ~Reader() = default;
  // The record's score when it is a number above 0, with the scoring players in all and those
  // ahead of it (higher scores, and the same score with an earlier key; 0 without a score).
  struct Place {
    std::optional<nlohmann::json> score;
    int64_t players = 0;
    int64_t ahead = 0;
  };
  virtual Place PlaceOf(const std::string& key) = 0;
  // Up to n keys of the players with this score next to `key`: before it (nearest first) or after.
  // A reader may answer the whole side here, the nearest scores' keys too, and then has no Next.
  virtual std::vector<std::string> Beside(const nlohmann::json& score, const std::string& key, bool before, int n) = 0;
  // The nearest score above (higher) or below this one that has players, with up to n of its keys
  // from the end nearest to it: its last keys for a higher score, its first for a lower.
  struct Group {
    nlohmann::json score;
    std::vector<std::string> keys;
  };
  virtual std::optional<Group> Next(const nlohmann::json& score, bool higher, int n) = 0;
  // The records of these players, in the same order.
  virtual std::vector<nlohmann::json> Records(const std::vector<std::string>& keys) = 0;
};

// The place of `key` (a key, not its stored form) with up to `neighbours` records each side.
BoardPlace Around(Reader& reader, const std::string& key, int neighbours);

// The answer both backends give a game for `device`: the place and the neighbours, each showing
// only what the top list shows of a player (name, country, avatar, score; no key or address):
//   {"device","players":N,"rank":R,"around":[{"rank","Name","Country","AvatarIndex","Score"[,"you":true]}...]}
//   {"device","players":N,"rank":null,"around":[]} for a record without a score this week
inline constexpr int kNeighbours = 2;
nlohmann::json Answer(JsonStore& store, const std::string& device);

// The counts' schema and triggers. Run in the transaction that makes the node table; counts made
// new are filled from the tree in that transaction.
extern const char* const kSqliteTables;    // CREATE TABLE IF NOT EXISTS ...
extern const char* const kSqliteTriggers;  // CREATE TRIGGER IF NOT EXISTS ...
extern const char* const kSqliteFill;      // both tables filled afresh from the node table
extern const char* const kPgSchema;        // tables (filled when new), functions and triggers

// The statements of a PostgreSQL reader, by name; prepared with the store's own.
struct PgStatement {
  const char* name;
  const char* sql;
};
extern const PgStatement kPgStatements[];
extern const size_t kPgStatementCount;

// The SQLite reader over one connection, its statements prepared once. The caller holds the
// connection and a read transaction while it is used; `records` loads the records of stored keys
// of /UsersNew.
std::unique_ptr<Reader> MakeSqliteReader(::sqlite3* db,
                                         std::function<std::vector<nlohmann::json>(const std::vector<std::string>&)> records);

}  // namespace board_rank
