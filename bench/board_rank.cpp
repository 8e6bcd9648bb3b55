// One player's place on the week's board among 1,000,000 players, from the store on SQLite and
// on PostgreSQL, against redis-server's ZREVRANK over a sorted set of the same players, in one run:
//  - the rank alone (BoardAround with no neighbours, which also reads the player's record) against
//    ZREVRANK;
//  - the rank with two players each side and their records against a Lua script doing ZREVRANK,
//    ZREVRANGE of the five places and HGETALL of each.
// The players are picked at random from every part of the board; scores are skewed as a week's
// are (most players have a few points), so the tie groups at the bottom hold tens of thousands.
// Without TWINPIX_TEST_POSTGRES_URL the program runs itself again under scripts/with-postgres, so
// the throwaway cluster and redis-server live in temporary folders on loopback and go when it ends.
//   build/release/bench/bench_board_rank            (TWINPIX_BENCH_PLAYERS=N for another size)
#include "peer_ratio.h"
#include "redis_peer.h"
#include "store/json_store.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_board_rank: %s\n", why.c_str());
  std::exit(1);
}

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    Die("no free port");
  int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

constexpr const char* kAroundScript =
    "local r = redis.call('ZREVRANK', KEYS[1], ARGV[1]) "
    "if not r then return {} end "
    "local lo = r - 2 if lo < 0 then lo = 0 end "
    "local ids = redis.call('ZREVRANGE', KEYS[1], lo, r + 2) "
    "local out = {r} "
    "for i, id in ipairs(ids) do out[i + 1] = {id, redis.call('HGETALL', 'u:' .. id)} end "
    "return out";

struct World {
  fs::path dir;
  std::string pgUrl;
  pid_t redis = -1;
  int redisPort = 0;
  std::string aroundSha;
  std::unique_ptr<JsonStore> sqlite, postgres;
  std::vector<std::string> picks;  // scoring players in a random order
};
World* W = nullptr;

void Setup() {
  W = new World;
  W->dir = fs::temp_directory_path() / ("twinpix-bench-rank-" + std::to_string(::getpid()));
  fs::remove_all(W->dir);
  fs::create_directories(W->dir / "redis");
  W->pgUrl = std::getenv("TWINPIX_TEST_POSTGRES_URL");
  const int players = std::getenv("TWINPIX_BENCH_PLAYERS") ? std::atoi(std::getenv("TWINPIX_BENCH_PLAYERS")) : 1000000;

  // redis-server first: it loads while the stores fill.
  W->redisPort = FreePort();
  W->redis = ::fork();
  if (W->redis == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string port = std::to_string(W->redisPort), dir = (W->dir / "redis").string();
    ::execlp("redis-server", "redis-server", "--bind", "127.0.0.1", "--port", port.c_str(), "--dir", dir.c_str(),
             "--save", "", "--appendonly", "no", "--loglevel", "warning", static_cast<char*>(nullptr));
    ::_exit(127);
  }

  std::fprintf(stderr, "making %d players...\n", players);
  std::mt19937 rng(7);
  std::exponential_distribution<double> points(1.0 / 12);
  const char* names[] = {"Mika", "Aino", "Leo", "Sara", "Oskari", "Emma", "Noah", "Lumi"};
  const char* countries[] = {"Finland", "Chile", "Japan", "Kenya", "Brazil", "Norway"};
  json users = json::object();
  std::vector<std::string> scoring;
  for (int i = 0; i < players; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "%08x-1b2c-4d5e-8f90-%012d", static_cast<unsigned>(rng()), i);
    // One in twenty has not scored this week.
    const int score = rng() % 20 == 0 ? 0 : std::min(500, 1 + static_cast<int>(points(rng)));
    users[id] = {{"Name", std::string(names[i % 8]) + " " + std::to_string(i)},
                 {"Country", countries[i % 6]},
                 {"AvatarIndex", i % 12},
                 {"Score", score}};
    if (score > 0) scoring.emplace_back(id);
  }
  std::shuffle(scoring.begin(), scoring.end(), rng);
  scoring.resize(std::min<size_t>(scoring.size(), 20000));
  W->picks = std::move(scoring);

  auto timed = [](const char* what, auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    std::fprintf(stderr, "%s: %.1f s\n", what,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  };
  W->sqlite = JsonStore::Open("sqlite:" + (W->dir / "board.sqlite").string(), JsonStore::Options{false});
  timed("SQLite filled", [&] { W->sqlite->Set("/UsersNew", users); });
  W->postgres = JsonStore::Open(W->pgUrl);
  timed("PostgreSQL filled", [&] { W->postgres->Set("/UsersNew", users); });
  PGconn* c = PQconnectdb(W->pgUrl.c_str());
  PQclear(PQexec(c, "VACUUM ANALYZE node; VACUUM ANALYZE board_score; VACUUM ANALYZE board_bucket"));
  PQfinish(c);

  for (int i = 0;; ++i) {
    try {
      Redis probe(W->redisPort);
      probe.Command({"PING"});
      break;
    } catch (const std::exception&) {
      if (i > 200) Die("redis-server did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  timed("Redis filled", [&] {
    Redis load(W->redisPort);
    std::string batch;
    size_t pending = 0;
    auto flush = [&] {
      load.Send(batch);
      for (size_t k = 0; k < pending; ++k) load.Reply();
      batch.clear();
      pending = 0;
    };
    for (const auto& [id, rec] : users.items()) {
      if (rec["Score"].get<int>() == 0) continue;  // not on the board
      Redis::Append(batch, {"ZADD", "board", std::to_string(rec["Score"].get<int>()), id});
      Redis::Append(batch, {"HSET", "u:" + id, "Name", rec["Name"], "Country", rec["Country"], "AvatarIndex",
                            std::to_string(rec["AvatarIndex"].get<int>()), "Score",
                            std::to_string(rec["Score"].get<int>())});
      pending += 2;
      if (pending >= 2000) flush();
    }
    flush();
    std::string cmd;
    Redis::Append(cmd, {"SCRIPT", "LOAD", kAroundScript});
    load.Send(cmd);
    W->aroundSha = load.Bulk();
  });
}

void Teardown() {
  if (!W) return;
  W->sqlite.reset();
  W->postgres.reset();
  if (W->redis > 0) {
    ::kill(W->redis, SIGTERM);
    ::waitpid(W->redis, nullptr, 0);
  }
  fs::remove_all(W->dir);
}

void Store(benchmark::State& state, JsonStore& store, int neighbours) {
  size_t i = 0;
  for (auto _ : state) {
    const BoardPlace place = store.BoardAround(W->picks[i++ % W->picks.size()], neighbours);
    if (!place.rank) {
      state.SkipWithError("a scoring player has no place");
      break;
    }
    benchmark::DoNotOptimize(place);
  }
}

void BM_RedisRevRank(benchmark::State& state) {
  Redis r(W->redisPort);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(r.Command({"ZREVRANK", "board", W->picks[i++ % W->picks.size()]}));
}
void BM_RedisAround(benchmark::State& state) {
  Redis r(W->redisPort);
  size_t i = 0;
  for (auto _ : state) {
    if (r.Command({"EVALSHA", W->aroundSha, "1", "board", W->picks[i++ % W->picks.size()]}) < 3 * 9) {  // at least three places, each an id and its four fields
      state.SkipWithError("redis around failed");
      break;
    }
  }
}
void BM_SqliteRank(benchmark::State& state) { Store(state, *W->sqlite, 0); }
void BM_SqliteAround(benchmark::State& state) { Store(state, *W->sqlite, 2); }
void BM_PostgresRank(benchmark::State& state) { Store(state, *W->postgres, 0); }
void BM_PostgresAround(benchmark::State& state) { Store(state, *W->postgres, 2); }

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("TWINPIX_TEST_POSTGRES_URL")) {
    std::vector<char*> args{const_cast<char*>(TWINPIX_SOURCE_DIR "/scripts/with-postgres")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    Die("cannot run scripts/with-postgres");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Setup();
  benchmark::RegisterBenchmark("BM_RedisRevRank", BM_RedisRevRank)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_SqliteRank", BM_SqliteRank)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PostgresRank", BM_PostgresRank)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_RedisAround", BM_RedisAround)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_SqliteAround", BM_SqliteAround)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_PostgresAround", BM_PostgresAround)->Unit(benchmark::kMicrosecond);
  PeerReporter reporter({
      {"SQLite rank / Redis ZREVRANK", "BM_SqliteRank", {"BM_RedisRevRank"}},
      {"PostgreSQL rank / Redis ZREVRANK", "BM_PostgresRank", {"BM_RedisRevRank"}},
      {"SQLite rank and neighbours / Redis ZREVRANK+ZREVRANGE+HGETALL", "BM_SqliteAround", {"BM_RedisAround"}},
      {"PostgreSQL rank and neighbours / Redis script", "BM_PostgresAround", {"BM_RedisAround"}},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The weekly clear on each store, as the server runs it (every Score 0 in one transaction), with
  // the counts followed: timed once, beside the fill of the same store.
  for (auto* store : {W->sqlite.get(), W->postgres.get()}) {
    const json users = store->Get("/UsersNew");
    std::vector<JsonStore::PathValue> writes;
    for (const auto& [k, v] : users.items())
      if (v["Score"] != json(0)) writes.push_back({"/UsersNew/" + k + "/Score", 0});
    const char* name = store == W->sqlite.get() ? "SQLite" : "PostgreSQL";
    const auto t0 = std::chrono::steady_clock::now();
    try {
      store->Apply({}, writes);
    } catch (const std::exception& e) {
      std::printf("weekly clear %-10s %zu scores: failed: %s\n", name, writes.size(), e.what());
      std::fflush(stdout);
      continue;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("weekly clear %-10s %zu scores set to 0 in %.1f s; players on the board after it: %lld\n", name,
                writes.size(), s, static_cast<long long>(store->BoardAround(W->picks[0], 0).players));
    std::fflush(stdout);
  }
  benchmark::Shutdown();
  Teardown();
  return 0;
}
