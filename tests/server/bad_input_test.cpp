// Bad input: every case a clear 4xx JSON error, nothing written, and the server goes on.
#include "server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

std::string Nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "{\"k\":";
  s += "1";
  for (int i = 0; i < levels; ++i) s += "}";
  return s;
}

struct Bad {
  const char* name;
  const char* method;
  std::string path;
  std::string body;
  int status;
  const char* kind;
};

class BadInput : public ServerTest, public ::testing::WithParamInterface<Bad> {};

TEST_P(BadInput, IsRefusedAndNothingIsWritten) {
  Boot();
  const Bad& b = GetParam();
  Caller me = Device("me");
  const json before = Tree();
  const std::string m = b.method;
  Answer a = m == "PUT" ? me.Put(b.path, b.body) : m == "POST" ? me.Post(b.path, b.body) : me.Get(b.path);
  EXPECT_EQ(a.status, b.status) << a.raw.substr(0, 300);
  EXPECT_EQ(a.kind(), b.kind) << a.raw.substr(0, 300);
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(me.Get("/files/UsersNew/me").status, 404);
  EXPECT_EQ(Device("me").Get("/healthz").status, 200);  // still answering, on a new connection too
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        Bad{"MalformedJson", "PUT", "/db/UsersNew/me.json", R"({"Name": "x",)", 400, "bad_request"},
        Bad{"NotJsonAtAll", "POST", "/db/UsersNew/me/Log.json", "hello", 400, "bad_request"},
        Bad{"KeyWithDotInPath", "PUT", "/db/UsersNew/me/a.b.json", "1", 400, "invalid_key"},
        Bad{"KeyWithSlashInPath", "PUT", "/db/UsersNew/me/a%2Fb.json", "1", 400, "invalid_key"},
        Bad{"KeyWithDotInBody", "PUT", "/db/UsersNew/me.json", R"({"a.b":1})", 400, "invalid_key"},
        Bad{"KeyWithSlashInBody", "PUT", "/db/UsersNew/me.json", R"({"ok":{"a/b":1}})", 400, "invalid_key"},
        Bad{"Depth33", "PUT", "/db/UsersNew/me.json", Nested(31), 400, "too_deep"},
        Bad{"DepthInPathAndBody", "PUT", "/db/UsersNew/me/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/A/B/C/D.json",
            R"({"E":{"F":1}})", 400, "too_deep"},
        Bad{"DeepNestingThousands", "PUT", "/db/UsersNew/me.json", std::string(200000, '[') + std::string(200000, ']'),
            400, "too_deep"},
        Bad{"TwoMiBBody", "PUT", "/db/UsersNew/me/Big.json", std::string(1, '"') + std::string(2 << 20, 'x') + '"', 413, "too_large"},
        Bad{"FileOverCap", "PUT", "/files/UsersNew/me", std::string(262145, 'p'), 413, "too_large"},
        Bad{"DotDotInFilePath", "PUT", "/files/UsersNew/../UsersNew/me", "X", 400, "invalid_key"},
        Bad{"EscapedDotDotInFilePath", "PUT", "/files/UsersNew/%2E%2E/x", "X", 400, "invalid_key"},
        Bad{"EmptySegmentInFilePath", "PUT", "/files/UsersNew//me", "X", 400, "invalid_key"},
        Bad{"HugeLimitToLast", "GET", "/db/UsersNew.json?orderBy=%22Score%22&limitToLast=1000000", "", 400, "bad_request"},
        Bad{"UnquotedOrderBy", "GET", "/db/UsersNew.json?orderBy=Score", "", 400, "bad_request"},
        Bad{"NoJsonSuffix", "GET", "/db/UsersNew", "", 400, "bad_request"},
        Bad{"QueryOnWrite", "PUT", "/db/UsersNew/me/Score.json?orderBy=%22x%22", "1", 400, "bad_request"},
        Bad{"InvalidUtf8", "PUT", "/db/UsersNew/me/Name.json", "\"\xff\xfe\"", 400, "invalid_value"},
        Bad{"NonFiniteNumber", "PUT", "/db/UsersNew/me/Score.json", "1e999", 400, "bad_request"}),
    [](const auto& info) { return std::string(info.param.name); });

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

TEST_F(ServerTest, ASlowClientIsCutOffAtTheHeaderTimeOut) {
  settings_.Set("server.header_timeout_s", "1");
  Boot();
  int fd = Connect(Port());
  ASSERT_GE(fd, 0);
  const std::string half = "GET /healthz HTTP/1.1\r\nHost: x\r\n";  // and then nothing
  ASSERT_EQ(write(fd, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  const auto start = std::chrono::steady_clock::now();
  char buf[256];
  ssize_t n = read(fd, buf, sizeof buf);  // the server closes: 0 (or an error), not a hang
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  EXPECT_LE(n, 0);
  EXPECT_LT(waited, 5.0);
  EXPECT_EQ(Anyone().Get("/healthz").status, 200);
}

TEST_F(ServerTest, AnOversizedBodyIsRefusedBeforeItIsSent) {
  Boot();
  int fd = Connect(Port());
  ASSERT_GE(fd, 0);
  Device("me");
  const std::string head = "PUT /db/UsersNew/me/Big.json HTTP/1.1\r\nHost: x\r\nX-Twinpix-Device: me\r\n"
                           "Authorization: Device " + secrets_["me"] + "\r\nContent-Length: 2097152\r\n"
                           "Expect: 100-continue\r\n\r\n";
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  std::string reply;
  char buf[4096];
  for (ssize_t n; reply.find("}") == std::string::npos && (n = read(fd, buf, sizeof buf)) > 0;)
    reply.append(buf, static_cast<size_t>(n));
  close(fd);
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
  EXPECT_NE(reply.find("\"kind\":\"too_large\""), std::string::npos) << reply;
}

// A head that frames its body two ways is refused and its connection closed, so what follows it is
// never taken for a request; a chunked body alone, or a length said twice alike, is taken.
TEST_F(ServerTest, AHeadFramingItsBodyTwoWaysSmugglesNoRequest) {
  Boot();
  const std::string smuggled = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  auto answers = [&](const std::string& head) {
    int fd = Connect(Port());
    if (fd < 0) return std::string("no connection");
    const std::string all = head + smuggled;
    if (write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) return std::string("no write");
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
      reply.append(buf, static_cast<size_t>(n));
      if (reply.find("{\"status\":\"ok\"}") != std::string::npos) break;
    }
    close(fd);
    std::string statuses;
    for (size_t at = reply.find("HTTP/1.1 "); at != std::string::npos; at = reply.find("HTTP/1.1 ", at + 1))
      statuses += reply.substr(at + 9, 3) + " ";
    return statuses;
  };
  for (const std::string framing : {"Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
                                    "Content-Length: 2\r\nContent-Length: 41\r\n\r\n{}",
                                    "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
                                    "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n"})
    EXPECT_EQ(answers("POST /devices HTTP/1.1\r\nHost: x\r\n" + framing), "400 ") << framing;
  const std::string chunked = "Transfer-Encoding: chunked\r\n\r\nf\r\n{\"device\":\"c1\"}\r\n0\r\n\r\n";
  EXPECT_EQ(answers("POST /devices HTTP/1.1\r\nHost: x\r\n" + chunked), "201 200 ");
  const std::string twice = "Content-Length: 15\r\nContent-Length: 15\r\n\r\n{\"device\":\"c2\"}";
  EXPECT_EQ(answers("POST /devices HTTP/1.1\r\nHost: x\r\n" + twice), "201 200 ");
}

TEST_F(ServerTest, ConnectionsPastTheCapWaitUntilOneCloses) {
  settings_.Set("server.max_connections", "2");
  settings_.Set("server.threads", "1");
  Boot();
  const std::string get = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  auto answered = [&](int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, waitMs) == 1;
  };
  int a = Connect(Port()), b = Connect(Port());
  char buf[512];
  for (int fd : {a, b}) {
    ASSERT_EQ(write(fd, get.data(), get.size()), static_cast<ssize_t>(get.size()));
    ASSERT_TRUE(answered(fd, 5000));
    ASSERT_GT(read(fd, buf, sizeof buf), 0);
  }
  int c = Connect(Port());
  ASSERT_GE(c, 0);
  ASSERT_EQ(write(c, get.data(), get.size()), static_cast<ssize_t>(get.size()));
  EXPECT_FALSE(answered(c, 500));  // both places are taken
  close(a);
  EXPECT_TRUE(answered(c, 5000));
  ssize_t n = read(c, buf, sizeof buf);
  EXPECT_GT(n, 0);
  EXPECT_EQ(std::string(buf, n > 12 ? 12 : 0), "HTTP/1.1 200");
  close(b);
  close(c);
}

TEST_F(ServerTest, FailedSignInsAreRateLimitedByAddress) {
  settings_.Set("limits.rate_per_s", "1");
  settings_.Set("limits.rate_burst", "5");
  Boot();
  Caller guesser(Port(), {{"X-Twinpix-Device", "someone"}, {"Authorization", "Device guess"}});
  int unauthenticated = 0, limited = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 12; ++i) {
    Answer a = guesser.Get("/db/UsersNew.json");
    unauthenticated += a.kind() == "unauthenticated";
    limited += a.kind() == "rate_limited";
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(unauthenticated, 5);
  EXPECT_LE(unauthenticated, 5 + 1 * took + 1);
  EXPECT_GE(limited, 1);
  EXPECT_EQ(unauthenticated + limited, 12);
}

TEST_F(ServerTest, AFloodFromOneDeviceIsRateLimited) {
  settings_.Set("limits.rate_per_s", "2");
  settings_.Set("limits.rate_burst", "10");
  Boot();
  Caller flood = Device("flood");
  Caller calm = Device("calm");
  int ok = 0, limited = 0, lastOk = -1;
  Answer last;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    Answer a = flood.Put("/db/UsersNew/flood/AvatarIndex.json", std::to_string(i));
    if (a.status == 200) {
      ++ok;
      lastOk = i;
    }
    if (a.status == 429) {
      ++limited;
      last = a;
    }
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ok, 10);                    // the burst
  EXPECT_LE(ok, 10 + 2 * took + 1);     // and what the rate refilled meanwhile
  EXPECT_GE(limited, 1);
  EXPECT_EQ(ok + limited, 40);
  EXPECT_EQ(last.kind(), "rate_limited");
  EXPECT_GE(std::stoi(last.retryAfter), 1);
  // The refused writes wrote nothing: the score is the last accepted one.
  EXPECT_EQ(Operator().Get("/db/UsersNew/flood/AvatarIndex.json").body, lastOk);
  // Another device is not held back.
  EXPECT_EQ(calm.Get("/db/UsersNew.json").status, 200);
}

}  // namespace
