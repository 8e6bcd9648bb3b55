#include "platform/net/http_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "fixtures/http_test_server.h"
#include "platform/core/main_thread_queue.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the main-thread queue (as the frame loop would) until done() or the deadline.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MainThreadQueue::Drain();
    if (done()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

struct Answer {
  int calls = 0;
  HttpResponse response;
  bool onMainThread = false;
};

HttpClient::Callback Into(Answer& a) {
  const auto mainThread = std::this_thread::get_id();
  return [&a, mainThread](HttpResponse r) {
    ++a.calls;
    a.onMainThread = std::this_thread::get_id() == mainThread;
    a.response = std::move(r);
    a.response.slot.reset();  // kept answers would hold their place in the bound
  };
}

HttpResponse Fetch(HttpClient& client, HttpRequest req) {
  Answer a;
  client.Send(std::move(req), Into(a));
  EXPECT_TRUE(PumpUntil([&] { return a.calls > 0; })) << "no answer";
  EXPECT_EQ(a.calls, 1);
  EXPECT_TRUE(a.onMainThread);
  return a.response;
}

HttpResponse FetchUrl(HttpClient& client, const std::string& url) {
  HttpRequest req;
  req.url = url;
  return Fetch(client, std::move(req));
}

std::string Binary(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
  return s;
}

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("twinpix_http_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return FileUrl(name);
  }
  std::string FileUrl(const std::string& name) const { return "file://" + (path_ / name).string(); }

 private:
  fs::path path_;
};

class HttpClientTest : public ::testing::Test {
 protected:
  void TearDown() override {
    client.Shutdown();
    MainThreadQueue::Drain();
  }

  TempDir dir;
  HttpTestServer server;  // outlives the client
  HttpClient client{HttpClient::Options{3, 2, 5}};
};

TEST_F(HttpClientTest, GetsBytesAndTextOverHttpAndFile) {
  const std::string text = "Find the five differences.\n";
  const std::string small = Binary(1024);
  const std::string large = Binary(3 << 20);
  server.SetFile("/text.txt", text, "text/plain");
  server.SetFile("/Anime/Original/12.jpg", small);
  server.SetFile("/large.bin", large);

  struct Case {
    const char* name;
    std::string url;
    const std::string& expected;
    long status;
  } cases[] = {
      {"http text", server.Url("/text.txt"), text, 200},
      {"http bytes, doubled slash", server.Url("//Anime/Original/12.jpg"), small, 200},
      {"http large", server.Url("/large.bin"), large, 200},
      {"file text", dir.Write("text.txt", text), text, 0},
      {"file bytes", dir.Write("12.jpg", small), small, 0},
      {"file large", dir.Write("large.bin", large), large, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponse r = FetchUrl(client, c.url);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.error.empty());
    EXPECT_TRUE(r.body == c.expected) << "body of " << r.body.size() << " bytes";
  }
  EXPECT_EQ(client.Active(), 0);
}

TEST_F(HttpClientTest, ErrorsTellNetworkFailuresFromErrorStatus) {
  HttpClient quick(HttpClient::Options{1, 1, 0.3});
  int closedPort = 0;
  {
    HttpTestServer gone;
    closedPort = gone.Port();
  }
  server.SetStatus("/broken", 500);
  server.SetFile("/cut.bin", Binary(10000));
  server.SetTruncated("/cut.bin");
  server.Hold("/stall");

  struct Case {
    const char* name;
    std::string url;
    HttpResult result;
    long status;
    std::string error;  // exact for an error status, a part of curl's message otherwise
    HttpClient* via = nullptr;
  } cases[] = {
      {"missing", server.Url("/missing.jpg"), HttpResult::ProtocolError, 404,
       "HTTP/1.1 404 Not Found"},
      {"server error", server.Url("/broken"), HttpResult::ProtocolError, 500,
       "HTTP/1.1 500 Internal Server Error"},
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/x.jpg",
       HttpResult::ConnectionError, 0, "connect"},
      {"cut short", server.Url("/cut.bin"), HttpResult::ConnectionError, 200, "closed"},
      {"total time-out", server.Url("/stall"), HttpResult::ConnectionError, 0, "timed out", &quick},
      {"missing file", dir.FileUrl("absent.jpg"), HttpResult::ConnectionError, 0,
       "Couldn't open file"},
      {"tls against plain http", "https://127.0.0.1:" + std::to_string(server.Port()) + "/x",
       HttpResult::ConnectionError, 0, "SSL"},
      {"scheme not allowed", "ftp://127.0.0.1/x.jpg", HttpResult::ConnectionError, 0, "ftp"},
      {"empty address", "", HttpResult::ConnectionError, 0, "URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponse r = FetchUrl(c.via ? *c.via : client, c.url);
    EXPECT_EQ(r.result, c.result);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, c.status);
    if (c.result == HttpResult::ProtocolError) {
      EXPECT_EQ(r.error, c.error);
      EXPECT_FALSE(r.body.empty()) << "an error status keeps the server's body";
    } else {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      EXPECT_TRUE(r.body.empty());
    }
  }
  server.ReleaseAll();
}

TEST_F(HttpClientTest, MethodsSendBodyAndHeaders) {
  server.SetHandler("/api/record",
                    [](const HttpTestServer::Request& req, HttpTestServer::Reply& reply) {
                      reply.status = req.method == "POST" ? 201 : 200;
                      reply.body = req.method + ":" + req.body;
                    });
  struct Case {
    std::string method;
    std::string body;
    long status;
  } cases[] = {
      {"POST", R"({"score":12})", 201},
      {"PUT", R"({"name":"Mia"})", 200},
      {"PATCH", "x=1", 200},
      {"DELETE", "", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    server.ResetCounts();
    HttpResponse r =
        Fetch(client, HttpRequest{c.method,
                                  server.Url("/api/record"),
                                  {{"Content-Type", "application/json"}, {"X-Twinpix", "yes"}},
                                  c.body});
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.method + ":" + c.body);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method);
    EXPECT_EQ(seen[0].body, c.body);
    EXPECT_EQ(seen[0].Header("x-twinpix"), "yes");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  }
  // A header that would smuggle another line is refused before anything is sent.
  server.ResetCounts();
  HttpResponse bad =
      Fetch(client, HttpRequest{"GET", server.Url("/api/record"), {{"X-A", "1\r\nX-B: 2"}}, ""});
  EXPECT_EQ(bad.result, HttpResult::ConnectionError);
  EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(HttpClientTest, BoundLimitsTransfersAndStartsInOrder) {
  server.SetDefaultBehaviour({.stallMs = 40});
  std::vector<Answer> answers(10);
  for (int i = 0; i < 10; ++i)
    client.Get(server.Url("/level/" + std::to_string(i) + ".jpg"), Into(answers[i]));
  EXPECT_GE(client.Queued(), 7);
  const bool all = PumpUntil([&] {
    return std::all_of(answers.begin(), answers.end(), [](const Answer& a) { return a.calls; });
  });
  ASSERT_TRUE(all);
  for (const Answer& a : answers) EXPECT_EQ(a.response.result, HttpResult::ProtocolError);
  EXPECT_EQ(server.PeakInFlight(), 3);
  EXPECT_EQ(client.PeakActive(), 3);
  EXPECT_EQ(client.Active(), 0);
  EXPECT_EQ(client.Queued(), 0);

  // One at a time, the server sees the requests in the order they were sent.
  client.Configure({1, 2, 5});
  server.ResetCounts();
  client.ResetPeak();
  server.SetDefaultBehaviour({});
  std::vector<Answer> ordered(4);
  for (int i = 0; i < 4; ++i)
    client.Get(server.Url("/order/" + std::to_string(i)), Into(ordered[i]));
  ASSERT_TRUE(PumpUntil([&] { return ordered[3].calls > 0; }));
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i].path, "/order/" + std::to_string(i));
  EXPECT_EQ(client.PeakActive(), 1);
}

// A transfer's place is freed when its body has arrived: the next request starts although no
// frame has delivered the first answer yet.
TEST_F(HttpClientTest, PlaceIsFreedWhenTheBodyArrivesNotWhenTheAnswerIsDelivered) {
  client.Configure({1, 2, 5});
  server.SetFile("/a.jpg", "a");
  server.SetFile("/b.jpg", "b");
  Answer a, b;
  client.Get(server.Url("/a.jpg"), Into(a));
  client.Get(server.Url("/b.jpg"), Into(b));
  ASSERT_TRUE(server.WaitForRequests("/b.jpg", 1));  // nothing drained so far
  EXPECT_EQ(a.calls, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.calls > 0 && b.calls > 0; }));
  EXPECT_EQ(a.response.body, "a");
  EXPECT_EQ(b.response.body, "b");
  EXPECT_FALSE(a.response.slot);
  EXPECT_EQ(client.PeakActive(), 1);
  EXPECT_EQ(client.Active(), 0);
}

// Every waiting foreground request starts before any waiting background one; each lane keeps its
// own order, and a larger bound starts the waiting ones.
TEST_F(HttpClientTest, ForegroundLaneGoesAheadOfWaitingBackgroundRequests) {
  client.Configure({1, 2, 5});
  server.Hold("/busy");
  std::vector<Answer> answers(6);
  auto send = [&](const std::string& path, HttpLane lane, Answer& into) {
    HttpRequest req;
    req.url = server.Url(path);
    req.lane = lane;
    client.Send(std::move(req), Into(into));
  };
  send("/busy", HttpLane::Background, answers[0]);
  ASSERT_TRUE(server.WaitForRequests("/busy", 1));
  send("/walk/1", HttpLane::Background, answers[1]);
  send("/walk/2", HttpLane::Background, answers[2]);
  send("/shown/1", HttpLane::Foreground, answers[3]);
  send("/walk/3", HttpLane::Background, answers[4]);
  send("/shown/2", HttpLane::Foreground, answers[5]);
  EXPECT_EQ(client.Queued(), 5);
  server.Release("/busy");
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(answers.begin(), answers.end(), [](const Answer& a) { return a.calls; });
  }));
  std::vector<std::string> order;
  for (const auto& r : server.Requests()) order.push_back(r.path);
  EXPECT_EQ(order, (std::vector<std::string>{"/busy", "/shown/1", "/shown/2", "/walk/1", "/walk/2",
                                             "/walk/3"}));
  EXPECT_EQ(client.PeakActive(), 1);

  // Background requests waiting behind a held transfer start when the bound grows.
  server.Hold("/busy");
  client.ResetPeak();
  Answer busy, waiting;
  send("/busy", HttpLane::Foreground, busy);
  ASSERT_TRUE(server.WaitForRequests("/busy", 2));
  send("/walk/4", HttpLane::Background, waiting);
  PumpFor(50);
  EXPECT_EQ(waiting.calls, 0);
  client.Configure({2, 2, 5});
  EXPECT_TRUE(PumpUntil([&] { return waiting.calls > 0; }));
  EXPECT_EQ(busy.calls, 0);
  server.ReleaseAll();
  EXPECT_TRUE(PumpUntil([&] { return busy.calls > 0; }));
}

TEST_F(HttpClientTest, CancelledRequestsNeverCallBack) {
  client.Configure({1, 2, 5});
  server.Hold("/running");
  server.SetFile("/fast", "fast");
  Answer running, queued, posted;

  const uint64_t runningId = client.Get(server.Url("/running"), Into(running));
  const uint64_t queuedId = client.Get(server.Url("/queued"), Into(queued));
  ASSERT_TRUE(server.WaitForRequests("/running", 1));
  EXPECT_EQ(client.Queued(), 1);
  client.Cancel(queuedId);
  EXPECT_EQ(client.Queued(), 0);
  client.Cancel(runningId);
  EXPECT_TRUE(PumpUntil([&] { return client.Active() == 0; }))
      << "a cancelled transfer frees its slot";

  // Answered but not yet delivered: the answer is dropped.
  const uint64_t postedId = client.Get(server.Url("/fast"), Into(posted));
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (MainThreadQueue::Pending() == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  client.Cancel(postedId);
  client.Cancel(987654321);  // unknown ids are ignored
  server.ReleaseAll();
  PumpFor(100);

  EXPECT_EQ(running.calls, 0);
  EXPECT_EQ(queued.calls, 0);
  EXPECT_EQ(posted.calls, 0);
  EXPECT_EQ(server.RequestCount("/queued"), 0);
  EXPECT_EQ(client.Active(), 0);
}

TEST_F(HttpClientTest, ShutdownWithTransfersInFlightDropsEveryCallback) {
  server.Hold("/held");
  server.SetFile("/fast", "fast");
  auto token = std::make_shared<int>(0);  // counts live callbacks
  int calls = 0;
  auto callback = [&] { return [token, &calls](HttpResponse) { ++calls; }; };

  client.Get(server.Url("/fast"), callback());
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (MainThreadQueue::Pending() == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 5; ++i) client.Get(server.Url("/held"), callback());
  ASSERT_TRUE(server.WaitForRequests("/held", 3));
  EXPECT_EQ(client.Active(), 3);
  EXPECT_EQ(client.Queued(), 2);

  client.Shutdown();
  client.Shutdown();
  MainThreadQueue::Drain();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(token.use_count(), 1) << "callbacks were released, not leaked";
  EXPECT_EQ(client.Active(), 0);
  EXPECT_EQ(client.Queued(), 0);

  // Usable again afterwards.
  EXPECT_EQ(FetchUrl(client, server.Url("/fast")).body, "fast");

  // A client destroyed mid-transfer: its late answers are dropped, nothing crashes.
  {
    auto doomed = std::make_unique<HttpClient>();
    doomed->Get(server.Url("/held"), callback());
    doomed->Get(server.Url("/fast"), callback());
    ASSERT_TRUE(server.WaitForRequests("/held", 4));
  }
  PumpFor(20);
  EXPECT_EQ(calls, 0);
  server.ReleaseAll();
}

// A body is bounded after decoding, whatever the server announces or compresses; the transfer
// stops at the bound instead of growing until the time-out.
TEST_F(HttpClientTest, AnswersPastTheirBoundStopWithAClearError) {
  constexpr size_t kBound = 1 << 20;
  HttpTestServer::Behaviour endless;
  endless.endless = true;
  HttpTestServer::Behaviour bomb;
  bomb.gzipZeros = 2LL << 30;  // 2 GiB of zeros in about 2 MB
  server.SetBehaviour("/endless", endless);
  server.SetBehaviour("/bomb", bomb);
  HttpTestServer::Behaviour smallBomb;
  smallBomb.gzipZeros = kBound;
  server.SetBehaviour("/small-bomb", smallBomb);
  server.SetFile("/big.bin", Binary(3 << 20));
  server.SetFile("/exact.bin", Binary(kBound));
  server.SetFile("/small-bomb", "");

  struct Case {
    const char* name;
    std::string url;
    size_t bound;  // of the request; 0 = the client's
    bool ok;
  } cases[] = {
      {"announced and larger", server.Url("/big.bin"), kBound, false},
      {"endless", server.Url("/endless"), kBound, false},
      {"gzip expanding to 2 GiB", server.Url("/bomb"), kBound, false},
      {"file larger", dir.Write("big.bin", Binary(3 << 20)), kBound, false},
      {"the client's bound", server.Url("/big.bin"), 0, false},
      {"exactly the bound", server.Url("/exact.bin"), kBound, true},
      {"gzip expanding to exactly the bound", server.Url("/small-bomb"), kBound, true},
  };
  HttpClient bounded(HttpClient::Options{3, 2, 30, 1024, 15, 2 << 20});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest req;
    req.url = c.url;
    req.maxBodyBytes = c.bound;
    HttpResponse r = Fetch(bounded, std::move(req));
    if (c.ok) {
      EXPECT_TRUE(r.ok()) << r.error;
      EXPECT_EQ(r.body.size(), kBound);
      continue;
    }
    EXPECT_EQ(r.result, HttpResult::ConnectionError);
    EXPECT_EQ(r.error, "Answer larger than " + std::to_string(c.bound ? c.bound : 2 << 20) + " bytes");
    EXPECT_TRUE(r.body.empty());
  }
  EXPECT_EQ(bounded.Active(), 0);

  // No bound at all (0): an announced length is taken whole.
  HttpClient unbounded(HttpClient::Options{3, 2, 30, 1024, 15, 0});
  HttpRequest req;
  req.url = server.Url("/big.bin");
  HttpResponse r = Fetch(unbounded, std::move(req));
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body.size(), size_t{3} << 20);
}

// A server that goes silent or trickles is dropped after the low-speed time, long before the
// total time-out, and the slot is free again.
TEST_F(HttpClientTest, SilentAndTricklingServersAreStoppedForBeingTooSlow) {
  server.Hold("/silent");
  server.SetFile("/trickle", Binary(64 << 10));
  HttpTestServer::Behaviour trickle;
  trickle.trickleBytesPerS = 200;
  server.SetBehaviour("/trickle", trickle);
  HttpClient slow(HttpClient::Options{2, 2, 60, 1024, 1});
  for (const char* path : {"/silent", "/trickle"}) {
    SCOPED_TRACE(path);
    Answer a;
    slow.Get(server.Url(path), Into(a));
    ASSERT_TRUE(PumpUntil([&] { return a.calls > 0; }, 20000));
    EXPECT_EQ(a.response.result, HttpResult::ConnectionError);
    EXPECT_NE(a.response.error.find("too slow"), std::string::npos) << a.response.error;
  }
  EXPECT_EQ(slow.Active(), 0);
  server.ReleaseAll();
}

TEST(HttpClientInstance, SharedClientRestartsAfterShutdown) {
  TempDir dir;
  const std::string url = dir.Write("level.jpg", "pixels");
  HttpClient& shared = HttpClient::Instance();
  EXPECT_EQ(&shared, &HttpClient::Instance());
  EXPECT_EQ(FetchUrl(shared, url).body, "pixels");
  shared.Shutdown();
  EXPECT_EQ(FetchUrl(shared, url).body, "pixels");
  shared.Shutdown();
}

}  // namespace
