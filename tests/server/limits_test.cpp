// The limits a hostile device meets: what it may store, read and spend, and what one address may
// hold. Each refusal is a 4xx JSON error and leaves the whole tree as it was.
#include "server/limits.h"
#include "server/rate_limiter.h"
#include "server_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// One request on its own connection from a chosen loopback address ("127.0.0.2": another
// caller), answered within `timeoutMs`; 0 when no answer came.
int RawStatus(int port, const char* from, const std::string& method, const std::string& path,
              const std::vector<std::string>& headers = {}, const std::string& body = "", int timeoutMs = 3000) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, from, &src.sin_addr);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
    close(fd);
    return 0;
  }
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n";
  for (const auto& h : headers) req += h + "\r\n";
  req += "\r\n" + body;
  if (write(fd, req.data(), req.size()) != static_cast<ssize_t>(req.size())) {
    close(fd);
    return 0;
  }
  char buf[64] = {};
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n < 12 || std::string(buf, 5) != "HTTP/") return 0;
  return std::atoi(buf + 9);
}

class Limits : public ServerTest {
 protected:
  bool OnPostgres() const { return !pg_.Url().empty(); }
};

struct Refused {
  const char* what;
  const char* who;  // "me", "blocked" (a device the operator blocked) or "revoked"
  const char* method;
  std::string path;
  std::string body;
  int status;
  const char* kind;
};

std::string ManyFields(int n, size_t bytes) {
  json o = json::object();
  for (int i = 0; i < n; ++i) o["f" + std::to_string(i)] = std::string(bytes, 'j');
  return o.dump();
}

TEST_F(Limits, HostileWritesAreRefusedAndChangeNothing) {
  Boot();
  Caller me = Device("me"), blocked = Device("blocked"), owner = Device("owner");
  Caller revoked = Device("revoked");
  Operator().Put("/db/UsersNew/me.json", R"({"Name":"Me","Score":3,"AvatarIndex":1})");
  Operator().Put("/db/UsersNew/blocked.json", R"({"Name":"B","Score":2})");
  Operator().Put("/db/Blocked/blocked.json", "true");
  Operator().Put("/db/Messages/tokA/hi.json", R"("for the owner")");
  ASSERT_EQ(owner.Get("/db/Messages/tokA.json").status, 200);  // the owner's from its first read
  ASSERT_EQ(Operator().Delete("/devices/revoked").status, 200);
  const std::string mb((1 << 20) - 100, 'j');
  const Refused kRefused[] = {
      {"invalid UTF-8 in a key", "me", "PUT", "/db/UsersNew/me/%C0%AF.json", "1", 400, "invalid_key"},
      {"invalid UTF-8 in a key of the body", "me", "PUT", "/db/UsersNew/me.json", "{\"\xc0\xaf\":1}", 400, "invalid_value"},
      {"invalid UTF-8 in a text", "me", "PUT", "/db/UsersNew/me/Name.json", "\"\xed\xa0\x80\"", 400, "invalid_value"},
      {"a score past 32 bits", "me", "PUT", "/db/UsersNew/me/Score.json", "2147483648", 403, "forbidden"},
      {"a score of 1e308", "me", "PUT", "/db/UsersNew/me/Score.json", "1e308", 403, "forbidden"},
      {"a negative score", "me", "PUT", "/db/UsersNew/me/Score.json", "-5", 403, "forbidden"},
      {"a score as text", "me", "PUT", "/db/UsersNew/me/Score.json", "\"a\"", 403, "forbidden"},
      {"a score as an object", "me", "PUT", "/db/UsersNew/me/Score.json", R"({"x":1})", 403, "forbidden"},
      {"a score inside a whole record", "me", "PUT", "/db/UsersNew/me.json", R"({"Name":"Me","Score":"top"})", 400,
       "invalid_value"},
      {"a record nested past three levels", "me", "PUT", "/db/UsersNew/me/a.json", R"({"b":{"c":{"d":1}}})", 400,
       "invalid_value"},
      {"a name of 1 KB", "me", "PUT", "/db/UsersNew/me/Name.json", "\"" + std::string(1024, 'n') + "\"", 400,
       "invalid_value"},
      {"an avatar index as text", "me", "PUT", "/db/UsersNew/me/AvatarIndex.json", "\"1\"", 400, "invalid_value"},
      {"a whole number past 2^63", "me", "PUT", "/db/UsersNew/me/Big.json", "18446744073709551615", 400,
       "invalid_value"},
      {"1 MB of junk in one field", "me", "PUT", "/db/UsersNew/me/Junk.json", "\"" + mb + "\"", 413, "too_large"},
      {"thousands of junk keys in a field", "me", "PUT", "/db/UsersNew/me/Junk.json", ManyFields(4000, 8), 413, "too_large"},
      {"a pushed junk object", "me", "POST", "/db/UsersNew/me.json", ManyFields(100, 100), 413, "too_large"},
      {"1 MB of junk keys in the record", "me", "PUT", "/db/UsersNew/me.json", ManyFields(3500, 250), 413, "too_large"},
      {"a record past its field count", "me", "PUT", "/db/UsersNew/me.json", ManyFields(40, 4), 413, "too_large"},
      {"a record past its size", "me", "PUT", "/db/UsersNew/me.json", ManyFields(30, 200), 413, "too_large"},
      {"read every device's messages", "me", "GET", "/db/Messages.json", "", 403, "forbidden"},
      {"read another device's messages", "me", "GET", "/db/Messages/tokA.json", "", 403, "forbidden"},
      {"delete another device's messages", "me", "DELETE", "/db/Messages/tokA.json", "", 403, "forbidden"},
      {"a picture that is not one", "me", "PUT", "/files/UsersNew/me", "<html>not a picture</html>", 415,
       "not_a_picture"},
      {"a blocked device's name", "blocked", "PUT", "/db/UsersNew/blocked/Name.json", "\"Top\"", 403, "blocked"},
      {"a blocked device's name", "blocked", "PUT", "/db/UsersNew/blocked/Name.json", "\"Top\"", 403, "blocked"},
      {"a blocked device's picture", "blocked", "PUT", "/files/UsersNew/blocked", kPngHead, 403, "blocked"},
      {"a revoked device's write", "revoked", "PUT", "/db/UsersNew/revoked/Score.json", "1", 401, "unauthenticated"},
      {"a revoked device's read", "revoked", "GET", "/db/UsersNew.json", "", 401, "unauthenticated"},
      {"a revoked id registered again", "revoked", "POST", "/devices", R"({"device":"revoked"})", 403, "revoked"},
      {"revoking without the token", "me", "DELETE", "/devices/owner", "", 403, "forbidden"},
      {"the metrics without the token", "me", "GET", "/metrics", "", 403, "forbidden"},
  };
  const json before = Tree();
  for (const auto& r : kRefused) {
    SCOPED_TRACE(r.what);
    Caller& c = std::string(r.who) == "blocked" ? blocked : std::string(r.who) == "revoked" ? revoked : me;
    const std::string m = r.method;
    Answer a = m == "PUT" ? c.Put(r.path, r.body) : m == "POST" ? c.Post(r.path, r.body)
               : m == "DELETE" ? c.Delete(r.path) : c.Get(r.path);
    EXPECT_EQ(a.status, r.status) << a.raw.substr(0, 300);
    EXPECT_EQ(a.kind(), r.kind) << a.raw.substr(0, 300);
    EXPECT_EQ(Tree(), before);
  }
  EXPECT_EQ(Operator().Get("/files/UsersNew/me").status, 404);
  EXPECT_EQ(Operator().Get("/files/UsersNew/blocked").status, 404);
  // The board reads on, and the owner still takes its messages.
  EXPECT_EQ(me.Get("/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10").status, 200);
  EXPECT_EQ(owner.Delete("/db/Messages/tokA.json").status, 200);
  // What a device may store still goes in.
  EXPECT_EQ(me.Put("/db/UsersNew/me/Name.json", "\"Ünïcode ✓\"").status, 200);
  EXPECT_EQ(me.Put("/db/UsersNew/me/AvatarIndex.json", "-1").status, 200);
  EXPECT_EQ(me.Put("/files/UsersNew/me", kPngHead + "rest").status, 200);
}

// Each write alone fits the record; many of one device at once, each judged against the record as
// it was before the others, must still leave a record within its size and its field count.
TEST_F(Limits, ConcurrentWritesOfOneRecordKeepItsLimits) {
  Boot();
  Device("racer");
  const std::string field = json(std::string(600, 'x')).dump();
  for (const char* prefix : {"f", "g"}) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 40; ++i)
      threads.emplace_back([&, i] {
        Caller me = Device("racer");
        me.Put("/db/UsersNew/racer/" + std::string(prefix) + std::to_string(i) + ".json", *prefix == 'f' ? field : "1");
      });
    for (auto& t : threads) t.join();
  }
  const json record = Operator().Get("/db/UsersNew/racer.json").body;
  EXPECT_LE(record.dump().size(), 4096u);
  EXPECT_LE(record.size(), 32u);
}

TEST_F(Limits, ATextStoredBeforeTheChecksDoesNotBreakReads) {
  if (OnPostgres()) GTEST_SKIP() << "the bad row is written into the SQLite file";
  Boot();
  Caller me = Device("me");
  ASSERT_EQ(Operator().Put("/db/UsersNew/me/Score.json", "4").status, 200);
  {
    // As an older server let it in: a player key and a name that are not UTF-8.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "server.sqlite").string().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    const char* sql =
        "INSERT INTO node (parent, k, grand, rank, val) VALUES ('/UsersNew', CAST(X'C0AF' AS TEXT), '', 5, NULL);"
        "INSERT INTO node (parent, k, grand, rank, val) VALUES ('/UsersNew/' || CAST(X'C0AF' AS TEXT), 'Score', "
        "'/UsersNew', 3, 9);"
        "INSERT INTO node (parent, k, grand, rank, val) VALUES ('/UsersNew/me', 'Name', '/UsersNew', 4, "
        "CAST(X'FFFE' AS TEXT));";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  EXPECT_EQ(me.Get("/db/UsersNew.json").status, 200);
  Answer top = me.Get("/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10");
  EXPECT_EQ(top.status, 200) << top.raw;
  EXPECT_EQ(top.body.size(), 2u);
  EXPECT_EQ(Operator().Get("/db/.json").status, 200);
  EXPECT_EQ(me.Get("/db/UsersNew/me.json").status, 200);
}

TEST_F(Limits, RootReadsLeaveThePrivatePartUnread) {
  Boot();
  // Pictures are the server's own data: 30 MB of them.
  const std::string picture = kPngHead + std::string(250000, 'p');
  for (int i = 0; i < 120; ++i) ASSERT_EQ(Device("p" + std::to_string(i)).Put("/files/UsersNew/p" + std::to_string(i), picture).status, 200);
  Caller me = Device("me");
  ASSERT_EQ(Operator().Put("/db/UsersNew/me/Score.json", "5").status, 200);
  auto peakKiB = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
  };
  const long before = peakKiB();
  Answer root = me.Get("/db/.json");
  Answer opRoot = Operator().Get("/db/.json");
  Answer keys = me.Get("/db/.json?orderBy=%22$key%22&limitToFirst=2");
  const long grew = peakKiB() - before;
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.body["UsersNew"]["me"]["Score"], 5);
  EXPECT_FALSE(root.body.contains("~server"));
  EXPECT_FALSE(opRoot.body.contains("~server"));
  EXPECT_EQ(keys.status, 200) << keys.raw;
  EXPECT_LT(grew, 12 * 1024) << "KiB more at the peak";
  EXPECT_EQ(me.Get("/db/.json?orderBy=%22Score%22").kind(), "bad_request");
}

TEST_F(Limits, OneAddressCannotHoldEveryConnection) {
  Boot();
  rlimit fds{};
  getrlimit(RLIMIT_NOFILE, &fds);
  if (fds.rlim_cur < 4096) {
    fds.rlim_cur = std::min<rlim_t>(fds.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &fds);
  }
  ASSERT_GE(fds.rlim_cur, 2400u);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<uint16_t>(Port()));
  inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
  std::vector<int> idle;
  for (int i = 0; i < 1100; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst);  // in progress; never sends a byte
    idle.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int answered = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 9; ++i) answered += RawStatus(Port(), "127.0.0.2", "GET", "/healthz", {}, "", 3000) == 200;
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(answered, 9);
  EXPECT_LT(took, 3.0);
  for (int fd : idle) close(fd);
}

// A request on a connection of its own to the server at `host` ("127.0.0.1" or "::1"); its
// status, or 0 when the connection was closed unanswered.
int StatusAt(const char* host, int port, std::vector<int>* keepOpen = nullptr) {
  const bool v6 = std::strchr(host, ':') != nullptr;
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_storage dst{};
  socklen_t len = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&dst);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET6, host, &a->sin6_addr);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&dst);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &a->sin_addr);
    len = sizeof *a;
  }
  timeval tv{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&dst), len) != 0) {
    close(fd);
    return 0;
  }
  if (keepOpen) {  // held open, never sending a byte
    keepOpen->push_back(fd);
    return 0;
  }
  const std::string req = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  int status = 0;
  if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
    char buf[64] = {};
    if (recv(fd, buf, sizeof buf - 1, 0) > 12 && std::strncmp(buf, "HTTP/1.1 ", 9) == 0) status = std::atoi(buf + 9);
  }
  close(fd);
  return status;
}

TEST_F(Limits, AnAddressHoldsItsShareOfConnectionsUntilItClosesOne) {
  for (const char* host : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(host);
    Shutdown();
    settings_.Set("server.listen", std::string(std::strchr(host, ':') ? "[::1]" : host) + ":0");
    settings_.Set("server.connections_per_address", "4");
    Boot();
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) StatusAt(host, Port(), &idle);
    ASSERT_EQ(idle.size(), 4u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(StatusAt(host, Port()), 0) << "a fifth connection was served";
    close(idle.back());
    idle.pop_back();
    int status = 0;
    for (int i = 0; i < 50 && status != 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      status = StatusAt(host, Port());
    }
    EXPECT_EQ(status, 200) << "a closed connection's share was not given back";
    for (int fd : idle) close(fd);
  }
}

TEST(ConnectionCounter, AHostsSlash64SharesOneCap) {
  struct Step {
    bool take;
    const char* peer;
    bool taken;
  };
  const Step kSteps[] = {
      {true, "2001:db8:1:2::1", true},
      {true, "2001:db8:1:2:ffff::9", true},
      {true, "2001:db8:1:2:aaaa:bbbb:cccc:dddd", false},  // the same /64: its cap of 2 is used up
      {true, "2001:db8:1:3::1", true},                    // the next /64 is another host
      {true, "10.0.0.1", true},
      {true, "::ffff:10.0.0.1", true},  // an IPv4 caller on an IPv6 socket is that IPv4 address
      {true, "10.0.0.1", false},
      {false, "2001:db8:1:2::1", true},
      {true, "2001:db8:1:2:1234::5", true},  // a closed connection frees a share of the /64
      {true, "2001:db8:1:2::1", false},
  };
  server_limits::ConnectionCounter counter(2);
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.peer);
    if (s.take) EXPECT_EQ(counter.Take(s.peer), s.taken);
    else counter.Release(s.peer);
  }
  EXPECT_EQ(counter.Open("2001:db8:1:2::77"), 2);
  EXPECT_EQ(counter.Open("10.0.0.1"), 2);
  EXPECT_EQ(counter.Open("10.0.0.2"), 0);
}

TEST(ConnectionCounter, NeverPassesItsCapUnderManyThreads) {
  server_limits::ConnectionCounter counter(3);
  std::atomic<int> held{0}, most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      const std::string peer = "2001:db8::" + std::to_string(t + 1);
      for (int i = 0; i < 2000; ++i) {
        if (!counter.Take(peer)) continue;
        const int now = ++held;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --held;
        counter.Release(peer);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_LE(most.load(), 3);
  EXPECT_EQ(counter.Open("2001:db8::1"), 0);
}

TEST_F(Limits, BudgetsAreKeptPerAddressNotPerClaimedName) {
  settings_.Set("limits.rate_per_s", "1");
  settings_.Set("limits.rate_burst", "5");
  Boot();
  Caller victim = Device("victim");  // one registration of 127.0.0.1's five
  // Failed authentications use up their own budget, not the address's registrations.
  int failed = 0;
  for (int i = 0; i < 20; ++i)
    failed += RawStatus(Port(), "127.0.0.1", "GET", "/db/UsersNew.json",
                        {"X-Twinpix-Device: victim", "Authorization: Device guess" + std::to_string(i)}) == 429;
  EXPECT_GE(failed, 10);
  EXPECT_EQ(RawStatus(Port(), "127.0.0.1", "POST", "/devices", {}, R"({"device":"fresh1"})"), 201);
  EXPECT_EQ(RawStatus(Port(), "127.0.0.2", "POST", "/devices", {}, R"({"device":"fresh2"})"), 201);
  // A new name on every request is still one address; the names include the victim's.
  int accepted = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 60; ++i) {
    const std::string name = i % 2 ? "victim" : "forged" + std::to_string(i) + std::string(12000, 'x');
    accepted += RawStatus(Port(), "127.0.0.1", "GET", "/api/timezone/utc", {"X-Twinpix-Device: " + name}) == 200;
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(accepted, 5 + took + 1);
  // The named device itself is not held back, and another address is not either.
  EXPECT_EQ(victim.Get("/api/timezone/utc").status, 200);
  EXPECT_EQ(RawStatus(Port(), "127.0.0.2", "GET", "/api/timezone/utc", {"X-Twinpix-Device: victim"}), 200);
}

TEST(RateLimiterMemory, KeepsAtMostItsCallers) {
  RateLimiter limiter(1, 5, 1000);
  auto t = std::chrono::steady_clock::now();
  int retry = 0;
  for (int i = 0; i < 20000; ++i) {
    limiter.Take(std::to_string(i) + std::string(1000, 'x'), t, retry);
    limiter.Take(std::to_string(i) + std::string(1000, 'x'), t, retry);  // not full: not dropped at once
    t += std::chrono::microseconds(10);
  }
  EXPECT_LE(limiter.Size(), 1000u);
  EXPECT_GT(limiter.Size(), 100u);
  EXPECT_EQ(server_limits::AddressKey("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
  EXPECT_EQ(server_limits::AddressKey("2001:db8:1:2:bbbb::7"), server_limits::AddressKey("2001:db8:1:2::9"));
  EXPECT_EQ(server_limits::AddressKey("::ffff:10.1.2.3"), "10.1.2.3");
  EXPECT_EQ(server_limits::AddressKey("10.1.2.3"), "10.1.2.3");
}

TEST_F(Limits, WinnersAddressesAreHiddenFromDevices) {
  Boot();
  Operator().Put("/db/WinnersNew/w1.json", R"({"Name":"Ann","Score":9,"AvatarIndex":1,"Email":"ann@example.com"})");
  Caller me = Device("me");
  EXPECT_EQ(me.Get("/db/WinnersNew.json").body["w1"]["Email"], "");
  EXPECT_EQ(me.Get("/db/WinnersNew/w1.json").body["Email"], "");
  EXPECT_EQ(me.Get("/db/WinnersNew/w1/Email.json").body, "");
  EXPECT_EQ(me.Get("/db/WinnersNew.json?orderBy=%22Score%22").body[0][1]["Email"], "");
  EXPECT_EQ(me.Get("/db/.json").body["WinnersNew"]["w1"]["Email"], "");
  EXPECT_EQ(me.Get("/db/WinnersNew.json?orderBy=%22Email%22").kind(), "forbidden");
  EXPECT_EQ(me.Get("/db/WinnersNew/w1.json").body["Name"], "Ann");
  EXPECT_EQ(Operator().Get("/db/WinnersNew/w1/Email.json").body, "ann@example.com");
  EXPECT_EQ(Tree()["WinnersNew"]["w1"]["Email"], "ann@example.com");
}

TEST_F(Limits, PicturesAreCacheableAndOutsideTheBudget) {
  std::filesystem::create_directories(dir_ / "content" / "Anime" / "Original");
  std::ofstream(dir_ / "content" / "Anime" / "Original" / "3.jpg") << "JPEG";
  settings_.Set("server.content", (dir_ / "content").string());
  settings_.Set("limits.rate_per_s", "1");
  settings_.Set("limits.rate_burst", "5");
  Boot();
  Caller game = Device("game");
  httplib::Client cli("127.0.0.1", Port());
  int ok = 0;
  std::string etag;
  for (int i = 0; i < 60; ++i) {
    auto r = cli.Get("/content/Anime/Original/3.jpg");
    ok += r && r->status == 200;
    if (r && i == 0) {
      etag = r->get_header_value("ETag");
      EXPECT_EQ(r->get_header_value("Cache-Control"), "public, max-age=86400");
    }
  }
  EXPECT_EQ(ok, 60);
  ASSERT_FALSE(etag.empty());
  auto again = cli.Get("/content/Anime/Original/3.jpg", {{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  EXPECT_EQ(game.Get("/api/timezone/utc").status, 200);  // the device's budget is untouched
}

TEST_F(Limits, ARequestHeadIsAtMostSixteenKiB) {
  Boot();
  EXPECT_EQ(RawStatus(Port(), "127.0.0.1", "GET", "/healthz", {"X-Pad: " + std::string(12 * 1024, 'p')}), 200);
  EXPECT_EQ(RawStatus(Port(), "127.0.0.1", "GET", "/healthz", {"X-Pad: " + std::string(17 * 1024, 'p')}), 431);
}

// Each sign-in costs a password hash (tens of ms, 64 MiB): guesses from one address get a few, far
// below its budget for other calls, and do not spend that budget's registrations.
TEST_F(Limits, PasswordGuessesFromOneAddressAreFewHashes) {
  settings_.Set("limits.rate_per_s", "50");
  Boot();
  Caller anyone = Anyone();
  ASSERT_EQ(anyone.Post("/accounts/create", R"({"email":"ann@example.com","password":"secret1"})").status, 200);
  int hashed = 0, limited = 0;
  for (int i = 0; i < 30; ++i) {
    Answer a = anyone.Post("/accounts/signin", R"({"email":"ann@example.com","password":"guess!"})");
    if (a.kind() == "invalid_credentials") ++hashed;
    if (a.kind() == "rate_limited") {
      ++limited;
      EXPECT_FALSE(a.retryAfter.empty());
    }
  }
  EXPECT_LE(hashed, 10);
  EXPECT_EQ(hashed + limited, 30);
  EXPECT_EQ(anyone.Post("/devices", R"({"device":"after-guesses"})").status, 201);
}

// Analytics events are kept: a batch costs the device one request per event, and an event's
// parameters are small, so a device cannot store a hundred large events per request.
TEST_F(Limits, AnalyticsEventsCountAgainstTheDeviceOneEach) {
  settings_.Set("limits.rate_per_s", "1");
  settings_.Set("limits.rate_burst", "300");
  Boot();
  Caller dev = Device("chatty");
  json batch{{"events", json::array()}};
  for (int i = 0; i < 100; ++i) batch["events"].push_back({{"name", "level_started"}, {"params", {{"level_count", i}}}});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dev.Post("/analytics", batch.dump()).status, 200) << i;
  Answer fourth = dev.Post("/analytics", batch.dump());
  EXPECT_EQ(fourth.kind(), "rate_limited") << fourth.raw;
  EXPECT_EQ(Operator().Get("/analytics/counts").body["level_started"], 300);

  Caller other = Device("wordy");
  json big{{"events", {{{"name", "level_started"}, {"params", {{"p", std::string(2000, 'x')}}}}}}};
  EXPECT_EQ(other.Post("/analytics", big.dump()).kind(), "too_large");
  EXPECT_EQ(Operator().Get("/analytics/counts").body["level_started"], 300);
}

// A token is taken by the first device reading its messages, but only once there are some: reads
// of made-up tokens are answered null and write nothing.
TEST_F(Limits, PushTokensWithoutMessagesAreNotTaken) {
  Boot();
  Caller me = Device("me");
  for (int i = 0; i < 5; ++i) {
    Answer a = me.Get("/db/Messages/made-up-" + std::to_string(i) + ".json");
    EXPECT_EQ(a.status, 200) << a.raw;
    EXPECT_TRUE(a.body.is_null());
  }
  EXPECT_EQ(me.Delete("/db/Messages/made-up-9.json").status, 200);
  EXPECT_TRUE(OpenServerStore(settings_.String("server.db"))->Get("/~server/messageTokens").is_null());
  // A token with messages is still the first reader's alone.
  Operator().Put("/db/Messages/made-up-0/m.json", R"("hi")");
  EXPECT_EQ(me.Get("/db/Messages/made-up-0.json").body, json::parse(R"({"m":"hi"})"));
  EXPECT_EQ(Device("other").Get("/db/Messages/made-up-0.json").kind(), "forbidden");
  EXPECT_EQ(Device("other").Delete("/db/Messages/made-up-0.json").kind(), "forbidden");
}

// Any token passes as a method: made-up ones are counted as "other", not each as a series of its
// own (memory never freed, and a long name broke the line it was printed on).
TEST_F(Limits, MadeUpMethodsAddNoMetricsSeries) {
  Boot();
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(RawStatus(Port(), "127.0.0.1", "M" + std::to_string(i) + std::string(600, 'X'), "/healthz"), 200);
  EXPECT_EQ(RawStatus(Port(), "127.0.0.1", "GET", "/healthz"), 200);
  Answer m = Operator().Get("/metrics");
  ASSERT_EQ(m.status, 200);
  EXPECT_EQ(m.raw.find("XXXX"), std::string::npos);
  EXPECT_NE(m.raw.find(R"(twinpix_requests_total{route="healthz",method="other",status="200"} 20)"), std::string::npos)
      << m.raw;
  EXPECT_NE(m.raw.find(R"(twinpix_requests_total{route="healthz",method="GET",status="200"} 1)"), std::string::npos);
}

TEST_F(Limits, WholeNumbersAreStoredExactlyOrRefused) {
  Boot();
  Caller op = Operator();
  Answer put = op.Put("/db/Numbers/max.json", "9223372036854775807");
  ASSERT_EQ(put.status, 200);
  EXPECT_EQ(op.Get("/db/Numbers/max.json").etag, put.etag);
  EXPECT_EQ(op.Get("/db/Numbers/max.json").raw, "9223372036854775807");
  EXPECT_EQ(op.Put("/db/Numbers/big.json", "18446744073709551615").kind(), "invalid_value");
  EXPECT_TRUE(op.Get("/db/Numbers/big.json").body.is_null());
}

TEST_F(Limits, BodyLimitsTheServerCannotKeepAreRefusedAtStart) {
  for (const char* key : {"limits.tree_body_bytes", "limits.file_body_bytes", "limits.other_body_bytes"}) {
    ServerSettings s = settings_;
    s.Set(key, std::to_string(32 << 20));
    try {
      server::Api api(s, [url = s.String("server.db")] { return OpenServerStore(url); }, "token");
      ADD_FAILURE() << key << " of 32 MiB was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
    }
  }
  settings_.Set("limits.tree_body_bytes", std::to_string(16 << 20));
  Boot();  // the largest that works
}

}  // namespace
