// Many clients of the game's remote database on one value through the real server: each runs its
// transaction (read with the ETag, write with If-Match) at the same moment, and every one lands.
// The server runs on SQLite here and on PostgreSQL in scripts/test.
#include "platform/backend/remote_backend.h"
#include "platform/core/main_thread_queue.h"
#include "server_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class ContentionTest : public ServerTest {};

// Only the operator and a device's own record take writes from anyone: the clients speak with
// the operator token, which goes through the same ETag and If-Match handling as a device.
TEST_F(ContentionTest, FiftyClientsIncrementingOneCounterLandEveryIncrement) {
  constexpr int kClients = 50;
  Boot();
  std::vector<std::unique_ptr<RemoteBackend>> clients;
  for (int i = 0; i < kClients; ++i) {
    RemoteBackendOptions o;
    o.baseUrl = "http://127.0.0.1:" + std::to_string(Port());
    o.operatorToken = token_;
    o.totalTimeoutS = 30;
    clients.push_back(std::make_unique<RemoteBackend>(o));
  }
  // Each client's update runs on its own completion thread.
  std::vector<std::atomic<int>> runs(kClients);
  std::vector<BackendTask<TransactionOutcome>> tasks;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kClients; ++i) {
    tasks.push_back(clients[i]->Services().DatabaseRoot().Child("Counter").RunTransaction([&runs, i](MutableData& d) {
      ++runs[i];
      d.SetValue(d.Value().is_number() ? d.Value().get<int>() + 1 : 1);
      return TransactionStep::Commit;
    }));
  }
  const auto until = start + std::chrono::seconds(60);
  auto done = [&] {
    for (const auto& t : tasks)
      if (!t.IsCompleted()) return false;
    return true;
  };
  while (!done() && std::chrono::steady_clock::now() < until) {
    MainThreadQueue::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int committed = 0;
  for (const auto& t : tasks) {
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_TRUE(t.IsSucceeded()) << t.Error().message;
    if (t.IsSucceeded() && t.Result().committed) ++committed;
  }
  EXPECT_EQ(committed, kClients);
  EXPECT_EQ(Tree()["Counter"], kClients);
  int total = 0, most = 0;
  for (const auto& n : runs) {
    total += n;
    most = std::max(most, n.load());
  }
  std::printf("%d increments landed of %d in %.2f s: %d updates run, at most %d by one client\n", committed,
              kClients, seconds, total, most);
  clients.clear();
}

}  // namespace
