// The embedded database against plain SQLite on the same data, in the same run:
//  - the top 10 of 100,000 players by "Score", with their whole records;
//  - one committed "Score" write, with the log synced (FULL) and without (NORMAL).
// The plain side is one table with a column per field and an index on (Score, id).
#include "store/json_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int kPlayers = 100000;

std::string Id(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-5e1f-4c2b-9a7d-%012d", i * 2654435761u, i);
  return buf;
}

struct Plain {
  sqlite3* db = nullptr;
  sqlite3_stmt* top = nullptr;
  sqlite3_stmt* update = nullptr;
  ~Plain() {
    sqlite3_finalize(top);
    sqlite3_finalize(update);
    sqlite3_close(db);
  }
  void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

struct Data {
  fs::path dir;
  std::unique_ptr<JsonStore> store;
  std::unique_ptr<Plain> plain;
  std::vector<int> scores;

  Data() {
    dir = fs::temp_directory_path() / ("twinpix-bench-store-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(7);
    json users = json::object();
    for (int i = 0; i < kPlayers; ++i) {
      int score = static_cast<int>(rng() % 2000);
      scores.push_back(score);
      users[Id(i)] = {{"Name", "Player " + std::to_string(i)},
                      {"Email", "player" + std::to_string(i) + "@example.com"},
                      {"BackUpEmail", ""},
                      {"Country", "Finland"},
                      {"AvatarIndex", i % 12},
                      {"Score", score}};
    }
    store = std::make_unique<JsonStore>((dir / "backend.sqlite").string(), JsonStore::Options{false});
    store->Set("/UsersNew", users);
    store->Checkpoint();

    plain = std::make_unique<Plain>();
    sqlite3_open((dir / "plain.sqlite").string().c_str(), &plain->db);
    plain->Exec("PRAGMA journal_mode=WAL");
    plain->Exec("PRAGMA synchronous=NORMAL");
    plain->Exec("PRAGMA mmap_size=1073741824");  // as the store reads
    plain->Exec(
        "CREATE TABLE players (id TEXT PRIMARY KEY, Name TEXT, Email TEXT, BackUpEmail TEXT, Country TEXT,"
        " AvatarIndex INTEGER, Score INTEGER) WITHOUT ROWID");
    plain->Exec("CREATE INDEX players_score ON players (Score, id)");
    plain->Exec("BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(plain->db, "INSERT INTO players VALUES (?1, ?2, ?3, '', 'Finland', ?4, ?5)", -1, &ins, nullptr);
    for (int i = 0; i < kPlayers; ++i) {
      std::string id = Id(i), name = "Player " + std::to_string(i),
                  email = "player" + std::to_string(i) + "@example.com";
      sqlite3_bind_text(ins, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, email.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 4, i % 12);
      sqlite3_bind_int(ins, 5, scores[i]);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    plain->Exec("COMMIT");
    plain->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_prepare_v2(plain->db,
                       "SELECT id, Name, Email, BackUpEmail, Country, AvatarIndex, Score FROM players"
                       " ORDER BY Score DESC, id DESC LIMIT 10",
                       -1, &plain->top, nullptr);
    sqlite3_prepare_v2(plain->db, "UPDATE players SET Score = ?1 WHERE id = ?2", -1, &plain->update, nullptr);
  }
  ~Data() {
    store.reset();
    plain.reset();
    fs::remove_all(dir);
  }
};

Data& D() {
  static Data data;
  return data;
}

struct Record {
  std::string id, name, email, backup, country;
  int avatar, score;
};

void BM_PlainTop10(benchmark::State& state) {
  auto& p = *D().plain;
  for (auto _ : state) {
    std::vector<Record> top;
    while (sqlite3_step(p.top) == SQLITE_ROW) {
      auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(p.top, i))); };
      top.push_back(Record{text(0), text(1), text(2), text(3), text(4), sqlite3_column_int(p.top, 5),
                           sqlite3_column_int(p.top, 6)});
    }
    sqlite3_reset(p.top);
    benchmark::DoNotOptimize(top);
  }
}
BENCHMARK(BM_PlainTop10);

// The same, each record made a JSON object as the store hands records out: how much of the
// store's time is the JSON.
void BM_PlainJsonTop10(benchmark::State& state) {
  auto& p = *D().plain;
  static const char* kNames[] = {"ID", "Name", "Email", "BackUpEmail", "Country", "AvatarIndex", "Score"};
  for (auto _ : state) {
    std::vector<json> top;
    while (sqlite3_step(p.top) == SQLITE_ROW) {
      json record = json::object();
      for (int i = 1; i < 7; ++i) {
        if (i >= 5) {
          record[kNames[i]] = sqlite3_column_int(p.top, i);
        } else {
          record[kNames[i]] = reinterpret_cast<const char*>(sqlite3_column_text(p.top, i));
        }
      }
      top.push_back(std::move(record));
    }
    sqlite3_reset(p.top);
    benchmark::DoNotOptimize(top);
  }
}
BENCHMARK(BM_PlainJsonTop10);

void BM_StoreTop10(benchmark::State& state) {
  auto& s = *D().store;
  StoreQuery q{StoreQuery::Order::Child, "Score", StoreQuery::Limit::Last, 10};
  for (auto _ : state) {
    auto top = s.Query("/UsersNew", q);
    benchmark::DoNotOptimize(top);
  }
}
BENCHMARK(BM_StoreTop10);

// One write per iteration, each its own committed transaction, on the players in turn.
void PlainWrite(benchmark::State& state, bool full) {
  auto& p = *D().plain;
  p.Exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  int i = 0;
  for (auto _ : state) {
    std::string id = Id(i % kPlayers);
    sqlite3_bind_int(p.update, 1, i);
    sqlite3_bind_text(p.update, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(p.update);
    sqlite3_reset(p.update);
    ++i;
  }
}

void StoreWrite(benchmark::State& state, bool full) {
  // A second connection with the sync wanted; the first stays for the queries.
  JsonStore s((D().dir / "backend.sqlite").string(), JsonStore::Options{full});
  int i = 0;
  for (auto _ : state) {
    s.Set("/UsersNew/" + Id(i % kPlayers) + "/Score", i);
    ++i;
  }
}

void BM_PlainScoreWriteNormal(benchmark::State& state) { PlainWrite(state, false); }
void BM_StoreScoreWriteNormal(benchmark::State& state) { StoreWrite(state, false); }
void BM_PlainScoreWriteFull(benchmark::State& state) { PlainWrite(state, true); }
void BM_StoreScoreWriteFull(benchmark::State& state) { StoreWrite(state, true); }
BENCHMARK(BM_PlainScoreWriteNormal);
BENCHMARK(BM_StoreScoreWriteNormal);
BENCHMARK(BM_PlainScoreWriteFull)->MinTime(1.0);
BENCHMARK(BM_StoreScoreWriteFull)->MinTime(1.0);

// Prints each store run as a ratio to the plain run of the same work.
class PairReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark.
    for (auto& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
        ns_[r.run_name.function_name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [name, t] : ns_) {
      if (name.rfind("BM_Store", 0) != 0) continue;
      std::string plain = "BM_Plain" + name.substr(8);
      auto it = ns_.find(plain);
      if (it != ns_.end() && it->second > 0) std::printf("ratio %-28s / %-28s: %6.2f\n", name.c_str(), plain.c_str(), t / it->second);
    }
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  D();
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
