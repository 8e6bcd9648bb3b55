// twinpix-server as a program: its operator token file, and SIGTERM letting requests finish.
#include "server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

TEST(ServerProcess, MakesAPrivateOperatorTokenOnceAndNeverLogsIt) {
  const auto dir = TestDir("server");
  std::string token;
  {
    ServerProcess server(dir);
    ASSERT_TRUE(server.Start());
    struct stat st {};
    ASSERT_EQ(stat((dir / "operator_token").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    token = ReadToken(dir / "operator_token");
    EXPECT_EQ(token.size(), 43u);
    Caller op(server.port(), {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(op.Put("/db/Blocked/x.json", "true").status, 200);
    server.child().Signal(SIGTERM);
    EXPECT_EQ(server.child().Wait(20), 0);
    EXPECT_EQ(server.child().err().find(token), std::string::npos);
  }
  // A second start reads the same token.
  ServerProcess again(dir);
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(ReadToken(dir / "operator_token"), token);
  EXPECT_EQ(Caller(again.port(), {{"Authorization", "Bearer " + token}}).Get("/db/Blocked.json").body,
            json::parse(R"({"x":true})"));
  again.child().Signal(SIGTERM);
  EXPECT_EQ(again.child().Wait(20), 0);
  RemoveTreeWhenFree(dir);
}

TEST(ServerProcess, RefusesAStoreItCannotOpenWithAClearMessage) {
  const auto dir = TestDir("server");
  std::string out, err;
  int code = ChildProcess::Run({std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-server", "--listen", "127.0.0.1:0",
                                "--db", "postgresql://user:hunter2@db.invalid/twinpix", "--operator-token-file",
                                (dir / "operator_token").string()},
                               &out, &err, "", 20);
  EXPECT_NE(code, 0);
  EXPECT_NE(err.find("postgresql"), std::string::npos) << err;
  EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
  RemoveTreeWhenFree(dir);
}

TEST(ServerProcess, SigtermFinishesTheRequestInFlightAndExitsZero) {
  const auto dir = TestDir("server");
  ServerProcess server(dir);
  ASSERT_TRUE(server.Start());
  std::string secret;
  RegisterDevice(server.port(), "dev", &secret);

  // A write whose body is still arriving when the signal comes.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(server.port()));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string head = "PUT /db/UsersNew/dev/AvatarIndex.json HTTP/1.1\r\nHost: x\r\nX-Twinpix-Device: dev\r\n"
                           "Authorization: Device " + secret + "\r\nContent-Length: 4\r\n\r\n12";
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  // Until the server has taken it up: the gauge counts it and the /metrics request itself.
  for (int i = 0; i < 500; ++i) {
    std::string m = Caller(server.port(), {{"Authorization", "Bearer " + ReadToken(dir / "operator_token")}}).Get("/metrics").raw;
    if (m.find("twinpix_requests_in_flight 2") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server.child().Signal(SIGTERM);
  ASSERT_TRUE(server.child().WaitForStderr("stopping", 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(write(fd, "34", 2), 2);
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<size_t>(n));
  close(fd);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("1234"), std::string::npos);
  EXPECT_EQ(server.child().Wait(20), 0);
  EXPECT_NE(server.child().err().find("stopped"), std::string::npos);

  // The write is in the store.
  ServerProcess again(dir);
  ASSERT_TRUE(again.Start());
  Caller op(again.port(), {{"Authorization", "Bearer " + ReadToken(dir / "operator_token")}});
  EXPECT_EQ(op.Get("/db/UsersNew/dev/AvatarIndex.json").body, 1234);
  again.child().Signal(SIGTERM);
  EXPECT_EQ(again.child().Wait(20), 0);
  RemoveTreeWhenFree(dir);
}

// Writers keep writing while the server is killed outright: every write it answered is in the
// store when it starts again (a write in flight may be there too, as the next value).
TEST(ServerProcess, AnsweredWritesOutliveAKill) {
  constexpr int kWriters = 8;
  const auto dir = TestDir("server");
  ServerProcess server(dir);
  ASSERT_TRUE(server.Start());
  std::vector<Caller> devices;
  for (int i = 0; i < kWriters; ++i) devices.push_back(RegisterDevice(server.port(), "dev" + std::to_string(i)));
  std::vector<std::atomic<int>> answered(kWriters);
  std::atomic<int> total{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      const std::string path = "/db/UsersNew/dev" + std::to_string(i) + "/AvatarIndex.json";
      for (int v = 1; v < 100000; ++v) {
        if (devices[i].Put(path, std::to_string(v)).status != 200) return;
        answered[i] = v;
        ++total;
      }
    });
  }
  for (int i = 0; i < 2000 && total < 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  server.child().Signal(SIGKILL);
  server.child().Wait(20);
  for (auto& w : writers) w.join();
  ASSERT_GE(total.load(), 200);

  ServerProcess again(dir);
  ASSERT_TRUE(again.Start());
  Caller op(again.port(), {{"Authorization", "Bearer " + ReadToken(dir / "operator_token")}});
  for (int i = 0; i < kWriters; ++i) {
    const json stored = op.Get("/db/UsersNew/dev" + std::to_string(i) + "/AvatarIndex.json").body;
    ASSERT_TRUE(stored.is_number()) << i;
    EXPECT_GE(stored.get<int>(), answered[i].load()) << i;
    EXPECT_LE(stored.get<int>(), answered[i].load() + 1) << i;
  }
  again.child().Signal(SIGTERM);
  EXPECT_EQ(again.child().Wait(20), 0);
  RemoveTreeWhenFree(dir);
}

}  // namespace

TEST(ServerProcess, TwinpixDbRevokesADevice) {
  const auto dir = TestDir("server");
  ServerProcess server(dir);
  ASSERT_TRUE(server.Start());
  Caller dev = RegisterDevice(server.port(), "dev");
  ASSERT_EQ(dev.Put("/db/UsersNew/dev/Name.json", R"("Dev")").status, 200);
  const std::string db = std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-db";
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string token = (dir / "operator_token").string();
  std::string out, err;
  ASSERT_EQ(ChildProcess::Run({db, "--server", url, "--token-file", token, "revoke", "dev"}, &out, &err), 0) << err;
  EXPECT_EQ(dev.Get("/db/UsersNew.json").kind(), "unauthenticated");
  EXPECT_EQ(Caller(server.port(), {}).Post("/devices", R"({"device":"dev"})").kind(), "revoked");
  ASSERT_EQ(ChildProcess::Run({db, "--server", url, "--token-file", token, "get", "/Blocked/dev"}, &out, &err), 0) << err;
  EXPECT_EQ(out, "true\n");
  // An id that is not one key is refused before anything is sent.
  EXPECT_NE(ChildProcess::Run({db, "--server", url, "--token-file", token, "revoke", "a/b"}, &out, &err), 0);
  EXPECT_NE(err.find("twinpix-db: "), std::string::npos);
}

TEST(ServerProcess, ABodyLimitPastSixteenMiBStopsItAtStart) {
  const auto dir = TestDir("server");
  std::string out, err;
  const int rc = ChildProcess::Run({std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-server", "--listen", "127.0.0.1:0",
                                    "--db", "sqlite:" + (dir / "server.sqlite").string(), "--operator-token-file",
                                    (dir / "operator_token").string(), "--set", "limits.tree_body_bytes=33554432"},
                                   &out, &err, "", 20);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(err.find("limits.tree_body_bytes must be from 1 to 16777216"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir / "server.sqlite"));
}
