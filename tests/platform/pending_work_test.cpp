// The in-process work a --fast frame waits for: held until released (copies share one hold),
// given up by name, and taken by the producers that answer in-process until their answer is in the
// main-thread queue; a request over the network takes none. And the gate that keeps the backend
// still while a frame runs.
#include "platform/core/pending_work.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "fixtures/http_test_server.h"
#include "platform/backend/backend_worker.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"

namespace {

namespace fs = std::filesystem;
using Clk = std::chrono::steady_clock;

TEST(PendingWorkTest, HeldUntilReleasedAndGivenUpByName) {
  ASSERT_EQ(PendingWork::Count(), 0);
  EXPECT_TRUE(PendingWork::WaitIdle(0));
  {
    PendingWork a("backend"), b("file read");
    PendingWork copy = a;
    EXPECT_EQ(PendingWork::Count(), 2) << "copies share one hold";
    copy.Release();
    EXPECT_FALSE(a.Held());
    a.Release();
    EXPECT_EQ(PendingWork::Count(), 1) << "a second release does nothing";
    EXPECT_FALSE(PendingWork::WaitIdle(0.01));

    // A release on another thread ends the wait at once.
    std::thread releaser([b]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      b.Release();
    });
    const auto start = Clk::now();
    EXPECT_TRUE(PendingWork::WaitIdle(10));
    EXPECT_LT(Clk::now() - start, std::chrono::seconds(5));
    releaser.join();
    EXPECT_FALSE(b.Held());
  }
  {
    PendingWork gone("file read");  // the last copy going lets go
  }
  EXPECT_EQ(PendingWork::Count(), 0);

  // Given up: named with their counts, waited for no longer, and their release counts nothing.
  std::vector<PendingWork> stuck{PendingWork("backend"), PendingWork("file read"), PendingWork("backend")};
  EXPECT_EQ(PendingWork::GiveUp(), "backend x2, file read");
  EXPECT_EQ(PendingWork::Count(), 0);
  EXPECT_TRUE(PendingWork::WaitIdle(0));
  EXPECT_EQ(PendingWork::GiveUp(), "");
  PendingWork later("picture store");
  stuck.clear();
  EXPECT_EQ(PendingWork::Count(), 1) << "work queued after the give-up is still waited for";
}

// While a --fast frame runs the backend starts nothing: what the frame posts starts, in order,
// once the gate opens, and a worker closed meanwhile still runs it.
TEST(PendingWorkTest, BackendJobsPostedDuringAFrameStartWhenItEnds) {
  std::mutex m;
  std::vector<int> ran;
  auto job = [&](int i) {
    return [&, i] {
      std::lock_guard<std::mutex> lock(m);
      ran.push_back(i);
    };
  };
  auto Ran = [&] {
    std::lock_guard<std::mutex> lock(m);
    return ran;
  };
  {
    BackendWorker worker;
    FrameGate::Close();
    for (int i = 0; i < 3; ++i) worker.Post(job(i));
    EXPECT_FALSE(PendingWork::WaitIdle(0.1));
    EXPECT_TRUE(Ran().empty());
    FrameGate::Open();
    EXPECT_TRUE(PendingWork::WaitIdle(10));
    EXPECT_EQ(Ran(), (std::vector<int>{0, 1, 2}));
    FrameGate::Close();
    worker.Post(job(3));
  }
  EXPECT_EQ(Ran(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(PendingWork::Count(), 0);
  FrameGate::Open();
}

TEST(PendingWorkTest, InProcessProducersHoldUntilTheirAnswerIsPosted) {
  const fs::path file = fs::temp_directory_path() / ("twinpix_pending_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "local bytes";
  HttpTestServer server;
  server.Hold("/slow");  // answers when the server stops
  HttpClient http;
  BackendWorker worker;

  struct Case {
    const char* what;
    std::function<void()> send;  // queues one piece of work that answers on the main thread
    bool waited;
  };
  const Case cases[] = {
      {"a backend job",
       [&] {
         worker.Post([] {
           std::this_thread::sleep_for(std::chrono::milliseconds(30));
           MainThreadQueue::Post([] {});
         });
       },
       true},
      {"a file:// read", [&] { http.Get("file://" + file.string(), [](HttpResponse) {}); }, true},
      {"a FILE:// read", [&] { http.Get("FILE://" + file.string(), [](HttpResponse) {}); }, true},
      {"a missing file", [&] { http.Get("file://" + file.string() + ".none", [](HttpResponse) {}); }, true},
      {"an http:// request", [&] { http.Get(server.Url("/slow"), [](HttpResponse) {}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainThreadQueue::Drain();
    ASSERT_EQ(PendingWork::Count(), 0);
    c.send();
    if (!c.waited) {
      EXPECT_EQ(PendingWork::Count(), 0);
      continue;
    }
    // A quick read may already be done here; then its answer must be queued (count read first).
    const int held = PendingWork::Count();
    EXPECT_TRUE(held == 1 || MainThreadQueue::Pending() == 1u) << "held " << held;
    ASSERT_TRUE(PendingWork::WaitIdle(10));
    EXPECT_EQ(MainThreadQueue::Pending(), 1u) << "the answer is in the queue once the work is let go";
  }
  // Dropped requests are let go too: cancelled, and shut down while queued or running.
  http.Configure([] {
    HttpClient::Options o;
    o.maxTransfers = 1;
    return o;
  }());
  http.Get(server.Url("/slow"), [](HttpResponse) {});  // takes the one place
  const uint64_t cancelled = http.Get("file://" + file.string(), [](HttpResponse) {});
  http.Get("file://" + file.string(), [](HttpResponse) {});
  EXPECT_EQ(PendingWork::Count(), 2);
  http.Cancel(cancelled);
  EXPECT_EQ(PendingWork::Count(), 1);
  http.Shutdown();
  EXPECT_EQ(PendingWork::Count(), 0);
  MainThreadQueue::Drain();
  fs::remove(file);
}

}  // namespace
