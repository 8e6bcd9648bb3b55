// twinpix-server under load, against the databases' own answers to the same work, in one run:
//  - the top 10 of 100,000 players with whole records over HTTP (server on SQLite and on
//    PostgreSQL) against redis-server answering it with a sorted set and a Lua script that
//    fetches each record's hash;
//  - durable leaf writes of a record over HTTP (both stores) against PostgreSQL's own durable
//    single-row UPDATE of a players table (indexed on score, as a board needs) and against a
//    durable redis-server (append-only file synced on every write) setting a field of a hash;
//  - the floor: the server's empty answer (/healthz) over the same client, what HTTP alone costs;
//  - the server's peak memory under that load, against its memory when idle.
// Every side has the same number of clients, each on its own kept-alive connection, and each side's
// client is a lean one of its protocol (prebuilt requests, answers read only as far as needed).
// The whole run happens twice, pinned to 2 cores and to 6 (TWINPIX_BENCH_CORES="2 6"; the
// servers, redis-server and PostgreSQL inherit the pinning).
// Each pinned run goes under scripts/with-postgres, so the throwaway cluster, redis-server and the
// servers it starts all live in temporary folders on loopback and go when it ends.
#include "redis_peer.h"
#include "store/json_store.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int kPlayers = 100000;
constexpr int kClients = 8;

// The scratch folder of the run, removed however the run ends.
fs::path gScratch;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_server_load: %s\n", why.c_str());
  if (!gScratch.empty()) {
    std::error_code ec;
    fs::remove_all(gScratch, ec);
  }
  std::exit(1);
}

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    Die("no free port");
  }
  int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// A child process that dies with this one; its standard output is readable line by line.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) Die("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = ::fdopen(out[0], "r");
  }
  ~Child() { Stop(); }
  std::string Line() {
    char buf[512];
    if (!out_ || !std::fgets(buf, sizeof buf, out_)) return "";
    return buf;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (out_) std::fclose(out_);
    out_ = nullptr;
  }
  pid_t pid() const { return pid_; }
  // Peak and current resident memory, kB, from /proc.
  long Status(const char* field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

// ---------------------------------------------------------------- a small HTTP/1.1 client

// One kept-alive connection: requests are sent as prebuilt bytes and an answer is read only as
// far as its status and Content-Length, so the client costs about what the RESP and libpq
// clients do and the runs compare the servers rather than the clients.
class Http {
 public:
  explicit Http(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("http: connect");
    int one = 1;  // a body sent apart from its headers is not held back
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    buf_.resize(1 << 16);
  }
  ~Http() { ::close(fd_); }
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // The head of a request with the device's credentials, up to the blank line (exclusive).
  static std::string Head(const char* method, const std::string& target, const std::string& device,
                          const std::string& secret) {
    return std::string(method) + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Twinpix-Device: " + device +
           "\r\nAuthorization: Device " + secret + "\r\n";
  }

  // Sends the request and reads its answer; returns the status, and the body's size in *bodySize.
  int Exchange(const std::string& request, size_t* bodySize = nullptr) {
    for (size_t done = 0; done < request.size();) {
      ssize_t n = ::send(fd_, request.data() + done, request.size() - done, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("http: send");
      done += static_cast<size_t>(n);
    }
    // Headers: up to the blank line.
    size_t end;
    while ((end = Find("\r\n\r\n")) == std::string::npos) Fill();
    const char* head = buf_.data() + pos_;
    if (end - pos_ < 12 || std::memcmp(head, "HTTP/1.1 ", 9) != 0) throw std::runtime_error("http: bad answer");
    const int status = std::atoi(head + 9);
    size_t length = 0;
    for (const char* p = head; p < buf_.data() + end;) {
      const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(buf_.data() + end - p)));
      if (!eol) eol = buf_.data() + end;
      if (eol - p > 16 && ::strncasecmp(p, "content-length:", 15) == 0) length = std::strtoul(p + 15, nullptr, 10);
      p = eol + 1;
    }
    pos_ = end + 4;
    if (bodySize) *bodySize = length;
    while (length) {
      if (pos_ == len_) Fill();
      size_t take = std::min(length, len_ - pos_);
      pos_ += take;
      length -= take;
    }
    return status;
  }

 private:
  size_t Find(const char* what) const {
    const size_t w = std::strlen(what);
    for (size_t i = pos_; i + w <= len_; ++i)
      if (std::memcmp(buf_.data() + i, what, w) == 0) return i;
    return std::string::npos;
  }
  void Fill() {
    if (pos_ == len_) pos_ = len_ = 0;
    if (len_ == buf_.size()) {
      std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
      if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
    }
    ssize_t n = ::recv(fd_, buf_.data() + len_, buf_.size() - len_, 0);
    if (n <= 0) throw std::runtime_error("http: read");
    len_ += static_cast<size_t>(n);
  }
  int fd_ = -1;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
};

constexpr const char* kTopScript =
    "local ids = redis.call('ZREVRANGE', KEYS[1], 0, 9) "
    "local out = {} "
    "for i, id in ipairs(ids) do out[i] = {id, redis.call('HGETALL', 'u:' .. id)} end "
    "return out";

// ---------------------------------------------------------------- the world of the run

struct Server {
  std::unique_ptr<Child> proc;
  int port = 0;
  std::vector<std::pair<std::string, std::string>> devices;  // id, secret; one per client
  long idleKb = 0;
};

struct World {
  fs::path dir;
  std::string pgUrl;
  std::unique_ptr<Child> redis;
  int redisPort = 0;
  std::string topSha;
  Server sqlite, postgres;
};

World* W = nullptr;

json Players() {
  std::mt19937 rng(7);
  json users = json::object();
  for (int i = 0; i < kPlayers; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "%08x-5e1f-4c2b-9a7d-%012d", i * 2654435761u, i);
    users[id] = {{"Name", "Player " + std::to_string(i)},
                 {"Email", "player" + std::to_string(i) + "@example.com"},
                 {"BackUpEmail", ""},
                 {"Country", "Finland"},
                 {"AvatarIndex", i % 12},
                 {"Score", static_cast<int>(rng() % 2000)}};
  }
  return users;
}

void StartServer(Server& s, const std::string& db) {
  s.proc = std::make_unique<Child>(std::vector<std::string>{
      TWINPIX_SERVER, "--listen", "127.0.0.1:0", "--db", db, "--operator-token-file",
      (W->dir / ("token-" + std::to_string(s.devices.size()) + std::to_string(::rand()))).string(), "--set",
      "limits.rate_per_s=100000000", "--set", "limits.rate_burst=100000000", "--set", "log.level=warn", "--set",
      "server.db_connections=" + std::to_string(kClients)});
  std::string line = s.proc->Line();
  auto colon = line.rfind(':');
  if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) Die("the server did not start: " + line);
  s.port = std::atoi(line.c_str() + colon + 1);
  httplib::Client cli("127.0.0.1", s.port);
  for (int i = 0; i < kClients; ++i) {
    std::string id = "bench-device-" + std::to_string(i);
    auto r = cli.Post("/devices", json{{"device", id}}.dump(), "application/json");
    if (!r || r->status != 201) Die("cannot register a device: " + (r ? r->body : std::string("no answer")));
    s.devices.emplace_back(id, json::parse(r->body)["secret"].get<std::string>());
  }
  s.idleKb = s.proc->Status("VmRSS:");
}

void Setup() {
  W = new World;
  W->dir = fs::temp_directory_path() / ("twinpix-bench-server-" + std::to_string(::getpid()));
  fs::remove_all(W->dir);
  fs::create_directories(W->dir);
  gScratch = W->dir;
  W->pgUrl = std::getenv("TWINPIX_TEST_POSTGRES_URL");
  std::fprintf(stderr, "filling the stores with %d players...\n", kPlayers);
  const json users = Players();
  {
    auto store = JsonStore::Open("sqlite:" + (W->dir / "server.sqlite").string());
    store->Set("/UsersNew", users);
    store->Checkpoint();
  }
  JsonStore::Open(W->pgUrl)->Set("/UsersNew", users);

  // PostgreSQL's own table for the baseline: the same players, indexed by score.
  PGconn* c = PQconnectdb(W->pgUrl.c_str());
  PGresult* r = PQexec(c,
                       "CREATE TABLE players (id int PRIMARY KEY, score int NOT NULL);"
                       "CREATE INDEX players_score ON players (score, id);"
                       "INSERT INTO players SELECT g, g % 2000 FROM generate_series(1, 100000) g;");
  if (PQresultStatus(r) != PGRES_COMMAND_OK) Die(std::string("baseline table: ") + PQresultErrorMessage(r));
  PQclear(r);
  PQclear(PQexec(c, "VACUUM ANALYZE players"));
  PQclear(PQexec(c, "VACUUM ANALYZE node"));
  PQfinish(c);

  // redis-server: a sorted set of scores and a hash per record.
  W->redisPort = FreePort();
  fs::create_directories(W->dir / "redis");
  W->redis = std::make_unique<Child>(std::vector<std::string>{
      // Durable as the stores are: every write is in the append-only file, synced, before its answer.
      "redis-server", "--bind", "127.0.0.1", "--port", std::to_string(W->redisPort), "--dir",
      (W->dir / "redis").string(), "--save", "", "--appendonly", "yes", "--appendfsync", "always",
      "--aof-use-rdb-preamble", "no", "--loglevel", "warning"});
  for (int i = 0;; ++i) {
    try {
      Redis probe(W->redisPort);
      probe.Command({"PING"});
      break;
    } catch (const std::exception&) {
      if (i > 100) Die("redis-server did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  {
    Redis load(W->redisPort);
    std::string batch;
    size_t pending = 0;
    for (const auto& [id, rec] : users.items()) {
      Redis::Append(batch, {"ZADD", "board", std::to_string(rec["Score"].get<int>()), id});
      Redis::Append(batch, {"HSET", "u:" + id, "Name", rec["Name"], "Email", rec["Email"], "BackUpEmail", "",
                            "Country", rec["Country"], "AvatarIndex", std::to_string(rec["AvatarIndex"].get<int>()),
                            "Score", std::to_string(rec["Score"].get<int>())});
      pending += 2;
      if (pending >= 2000) {
        load.Send(batch);
        for (size_t k = 0; k < pending; ++k) load.Reply();
        batch.clear();
        pending = 0;
      }
    }
    load.Send(batch);
    for (size_t k = 0; k < pending; ++k) load.Reply();
    std::string cmd;
    Redis::Append(cmd, {"SCRIPT", "LOAD", kTopScript});
    load.Send(cmd);
    W->topSha = load.Bulk();
  }

  StartServer(W->sqlite, "sqlite:" + (W->dir / "server.sqlite").string());
  StartServer(W->postgres, W->pgUrl);
}

void Teardown() {
  if (!W) return;
  W->sqlite.proc.reset();
  W->postgres.proc.reset();
  W->redis.reset();
  fs::remove_all(W->dir);
}

// ---------------------------------------------------------------- the runs

constexpr const char* kTopPath = "/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10";

void HttpTop(benchmark::State& state, Server& s) {
  const auto& [id, secret] = s.devices[static_cast<size_t>(state.thread_index())];
  Http cli(s.port);
  const std::string request = Http::Head("GET", kTopPath, id, secret) + "\r\n";
  for (auto _ : state) {
    size_t size = 0;
    if (cli.Exchange(request, &size) != 200 || size < 500) {
      state.SkipWithError("top 10 failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RedisTop10(benchmark::State& state) {
  Redis r(W->redisPort);
  for (auto _ : state) {
    if (r.Command({"EVALSHA", W->topSha, "1", "board"}) != 130) {  // 10 ids and 10 x 12 fields
      state.SkipWithError("redis top 10 failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_HttpTop10Sqlite(benchmark::State& state) { HttpTop(state, W->sqlite); }

// The server's cheapest answer over the same client: no store, no credentials checked.
void BM_HttpEmptyAnswer(benchmark::State& state) {
  Http cli(W->sqlite.port);
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (auto _ : state) {
    if (cli.Exchange(request) != 200) {
      state.SkipWithError("empty answer failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// A durable field write of a record's hash: answered after the append-only file is synced.
void BM_RedisDurableWrite(benchmark::State& state) {
  Redis r(W->redisPort);
  const std::string key = "u:redis-writer-" + std::to_string(state.thread_index());
  int score = 0;
  for (auto _ : state) r.Command({"HSET", key, "AvatarIndex", std::to_string(++score % 1000)});
  state.SetItemsProcessed(state.iterations());
}
// The same query through the store alone, without HTTP.
void BM_StoreTop10Postgres(benchmark::State& state) {
  static std::unique_ptr<JsonStore> store;
  if (state.thread_index() == 0) store = JsonStore::Open(W->pgUrl, JsonStore::Options{true, 10000, kClients});
  const StoreQuery top{StoreQuery::Order::Child, "Score", StoreQuery::Limit::Last, 10};
  for (auto _ : state) benchmark::DoNotOptimize(store->Query("/UsersNew", top));
  state.SetItemsProcessed(state.iterations());
}
void BM_HttpTop10Postgres(benchmark::State& state) { HttpTop(state, W->postgres); }

void BM_PostgresUpdate(benchmark::State& state) {
  PGconn* c = PQconnectdb(W->pgUrl.c_str());
  PQclear(PQexec(c, "SET synchronous_commit = on"));
  PQclear(PQprepare(c, "up", "UPDATE players SET score = $1::int WHERE id = $2::int", 0, nullptr));
  const std::string id = std::to_string(1 + state.thread_index() * 977);
  int score = 0;
  for (auto _ : state) {
    std::string v = std::to_string(++score);
    const char* params[] = {v.c_str(), id.c_str()};
    PGresult* r = PQexecPrepared(c, "up", 2, params, nullptr, nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) {
      state.SkipWithError(PQerrorMessage(c));
      break;
    }
  }
  PQfinish(c);
  state.SetItemsProcessed(state.iterations());
}

// The same write through the store alone, without HTTP: where the server's time goes.
void BM_StoreScoreWritePostgres(benchmark::State& state) {
  static std::unique_ptr<JsonStore> store;
  if (state.thread_index() == 0) store = JsonStore::Open(W->pgUrl, JsonStore::Options{true, 10000, kClients});
  const std::string path = "/UsersNew/store-writer-" + std::to_string(state.thread_index()) + "/Score";
  int score = 0;
  for (auto _ : state) store->Set(path, ++score % 1000);  // below the board's top
  state.SetItemsProcessed(state.iterations());
}

void HttpScoreWrite(benchmark::State& state, Server& s) {
  const auto& [id, secret] = s.devices[static_cast<size_t>(state.thread_index())];
  Http cli(s.port);
  const std::string head =
      // A device's leaf write into its own record (its score it earns through /wins, not by a write).
      Http::Head("PUT", "/db/UsersNew/" + id + "/AvatarIndex.json", id, secret) + "Content-Type: application/json\r\n";
  int score = 0;
  for (auto _ : state) {
    const std::string body = std::to_string(++score % 1000);  // below the board's top
    if (cli.Exchange(head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body) != 200) {
      state.SkipWithError("record write failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_HttpScoreWritePostgres(benchmark::State& state) { HttpScoreWrite(state, W->postgres); }
void BM_HttpScoreWriteSqlite(benchmark::State& state) { HttpScoreWrite(state, W->sqlite); }

// Rates of each run, then each run's rate against its baseline in the same round, as the median
// of the rounds (with the lowest and highest): the machine's load drifts between minutes, and a
// ratio of neighbours in time holds better than one of whole-run averages.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      std::string name = r.benchmark_name();  // BM_X/rN/...
      size_t slash = name.find('/');
      std::string round = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
      rate_[name.substr(0, slash)][round] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* run, const char* base) {
      std::vector<double> rs;
      double runSum = 0, baseSum = 0;
      for (const auto& [round, rate] : rate_[run]) {
        auto b = rate_[base].find(round);
        if (b == rate_[base].end() || b->second <= 0) continue;
        rs.push_back(rate / b->second);
        runSum += rate;
        baseSum += b->second;
      }
      if (rs.empty()) return;
      std::sort(rs.begin(), rs.end());
      std::printf("ratio %-26s / %-18s: %5.2f (rounds %.2f to %.2f; mean %.0f /s against %.0f /s)\n", run, base,
                  rs[rs.size() / 2], rs.front(), rs.back(), runSum / static_cast<double>(rs.size()),
                  baseSum / static_cast<double>(rs.size()));
    };
    ratio("BM_HttpTop10Sqlite", "BM_RedisTop10");
    ratio("BM_HttpTop10Postgres", "BM_RedisTop10");
    ratio("BM_StoreTop10Postgres", "BM_RedisTop10");
    ratio("BM_HttpScoreWritePostgres", "BM_PostgresUpdate");
    ratio("BM_StoreScoreWritePostgres", "BM_PostgresUpdate");
    ratio("BM_HttpScoreWriteSqlite", "BM_PostgresUpdate");
    ratio("BM_HttpScoreWriteSqlite", "BM_RedisDurableWrite");
    ratio("BM_HttpScoreWritePostgres", "BM_RedisDurableWrite");
    ratio("BM_HttpTop10Sqlite", "BM_HttpEmptyAnswer");
    ratio("BM_HttpTop10Postgres", "BM_HttpEmptyAnswer");
    ratio("BM_HttpScoreWriteSqlite", "BM_HttpEmptyAnswer");
  }

 private:
  std::map<std::string, std::map<std::string, double>> rate_;
};

}  // namespace

// Runs this program again for each number of cores, pinned to the first that many of those it
// may use, under scripts/with-postgres. Returns the worst exit status.
int RunPinned(int argc, char** argv) {
  const char* list = std::getenv("TWINPIX_BENCH_CORES");
  std::vector<int> counts;
  std::istringstream words(list ? list : "2 6");
  for (int n; words >> n;)
    if (n > 0) counts.push_back(n);
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ::sched_getaffinity(0, sizeof allowed, &allowed);
  int worst = 0;
  for (int n : counts) {
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &pinned);
        ++taken;
      }
    std::printf("==== %d cores\n", taken);
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::sched_setaffinity(0, sizeof pinned, &pinned);
      ::setenv("TWINPIX_BENCH_PINNED", std::to_string(taken).c_str(), 1);
      std::vector<char*> args{const_cast<char*>(TWINPIX_SOURCE_DIR "/scripts/with-postgres")};
      for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    worst = std::max(worst, WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  return worst;
}

int main(int argc, char** argv) {
  if (!std::getenv("TWINPIX_BENCH_PINNED")) return RunPinned(argc, argv);
  if (!std::getenv("TWINPIX_TEST_POSTGRES_URL")) Die("scripts/with-postgres gave no TWINPIX_TEST_POSTGRES_URL");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Setup();
  const int rounds = std::getenv("TWINPIX_BENCH_ROUNDS") ? std::atoi(std::getenv("TWINPIX_BENCH_ROUNDS")) : 3;
  for (int round = 1; round <= rounds; ++round) {
    auto add = [&](const char* name, void (*fn)(benchmark::State&)) {
      benchmark::RegisterBenchmark((std::string(name) + "/r" + std::to_string(round)).c_str(), fn)
          ->Threads(kClients)
          ->UseRealTime()
          ->MinTime(2.0);
    };
    add("BM_HttpEmptyAnswer", BM_HttpEmptyAnswer);
    add("BM_RedisTop10", BM_RedisTop10);
    add("BM_HttpTop10Sqlite", BM_HttpTop10Sqlite);
    add("BM_HttpTop10Postgres", BM_HttpTop10Postgres);
    add("BM_StoreTop10Postgres", BM_StoreTop10Postgres);
    add("BM_PostgresUpdate", BM_PostgresUpdate);
    add("BM_HttpScoreWritePostgres", BM_HttpScoreWritePostgres);
    add("BM_StoreScoreWritePostgres", BM_StoreScoreWritePostgres);
    add("BM_RedisDurableWrite", BM_RedisDurableWrite);
    add("BM_HttpScoreWriteSqlite", BM_HttpScoreWriteSqlite);
  }
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (auto* s : {&W->sqlite, &W->postgres}) {
    long peak = s->proc->Status("VmHWM:");
    std::printf("memory %-9s server: peak %.1f MiB, idle %.1f MiB, peak / idle %.2f\n",
                s == &W->sqlite ? "SQLite" : "PostgreSQL", peak / 1024.0, s->idleKb / 1024.0,
                s->idleKb > 0 ? static_cast<double>(peak) / static_cast<double>(s->idleKb) : 0.0);
  }
  benchmark::Shutdown();
  Teardown();
  return 0;
}
