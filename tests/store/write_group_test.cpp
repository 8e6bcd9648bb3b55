// Group commit: concurrent writes share one transaction and one commit, and each keeps its own
// answer; first on a connection that only records what it is told, then on both databases.
#include "store/json_store.h"
#include "store/write_group.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using json = nlohmann::json;

namespace {

// A database of numbers: a transaction's writes land at Commit, a savepoint's go at RollbackTo.
struct Recorded {
  std::mutex mu;
  std::set<int> committed;
  int commits = 0;
  bool failCommit = false;
};

struct FakeConn {
  Recorded* db;
  std::vector<int> pending;
  size_t savepoint = 0;
};

template <bool savepoints>
struct FakeSteps {
  static constexpr bool kSavepoints = savepoints;
  static void Begin(FakeConn& c) { c.pending.clear(); }
  static void Savepoint(FakeConn& c) { c.savepoint = c.pending.size(); }
  static void Release(FakeConn&) {}
  static void RollbackTo(FakeConn& c) { c.pending.resize(c.savepoint); }
  static void Commit(FakeConn& c) {
    // Slow enough that the other writers queue behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(c.db->mu);
    if (c.db->failCommit) throw std::runtime_error("disk full");
    ++c.db->commits;
    c.db->committed.insert(c.pending.begin(), c.pending.end());
  }
  static void Rollback(FakeConn& c) { c.pending.clear(); }
  static bool Retry(const std::exception_ptr&) { return false; }
};

// Writer i writes i and i + 1000; the writers in `failing` throw between their two writes. Each
// writer's error, or "" once its writes are committed.
template <class Group>
std::vector<std::string> RunWriters(Group& group, Recorded& db, int writers, const std::set<int>& failing) {
  std::vector<std::string> errors(writers);
  std::vector<std::thread> threads;
  for (int i = 0; i < writers; ++i) {
    threads.emplace_back([&, i] {
      FakeConn mine{&db, {}, 0};
      try {
        group.Run(mine, [&](FakeConn& c) {
          c.pending.push_back(i);
          if (failing.count(i)) throw std::runtime_error("refused " + std::to_string(i));
          c.pending.push_back(i + 1000);
        });
        std::lock_guard lock(db.mu);
        if (!db.committed.count(i + 1000)) errors[i] = "answered before its commit";
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  return errors;
}

template <class Steps>
void ExpectGroupedAndFailingAlone(size_t maxBatch) {
  constexpr int kWriters = 16;
  Recorded db;
  store_group::WriteGroup<FakeConn, Steps> group(std::chrono::microseconds(500), maxBatch);
  const auto errors = RunWriters(group, db, kWriters, {3, 11});
  std::set<int> want;
  for (int i = 0; i < kWriters; ++i) {
    if (i == 3 || i == 11) {
      EXPECT_EQ(errors[i], "refused " + std::to_string(i));
      continue;
    }
    EXPECT_EQ(errors[i], "") << i;
    want.insert({i, i + 1000});
  }
  EXPECT_EQ(db.committed, want);  // nothing of a refused write, all of every other
  EXPECT_LT(db.commits, kWriters / 2) << "the writes were not grouped";
}

// With savepoints a failed write rolls back to its own; without, the batch runs again without it.
// With small batches the writes queued behind a full one still land, each in a later batch.
TEST(WriteGroupTest, ConcurrentWritesShareCommitsAndAFailedOneRollsBackAlone) {
  ExpectGroupedAndFailingAlone<FakeSteps<true>>(256);
  ExpectGroupedAndFailingAlone<FakeSteps<false>>(256);
  ExpectGroupedAndFailingAlone<FakeSteps<true>>(4);
}

TEST(WriteGroupTest, AFailedCommitFailsEveryWriteItHeld) {
  constexpr int kWriters = 6;
  Recorded db;
  db.failCommit = true;
  store_group::WriteGroup<FakeConn, FakeSteps<true>> group(std::chrono::microseconds(500));
  const auto errors = RunWriters(group, db, kWriters, {});
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(errors[i], "disk full") << i;
  EXPECT_TRUE(db.committed.empty());
}

// Grouped stores of one process on one database, as the server opens them.
class GroupedStoreTest : public AnyStoreTest {
 protected:
  std::unique_ptr<JsonStore> Grouped() {
    JsonStore::Options o;
    o.groupCommit = true;
    o.connections = 1;
    if (Postgres()) return JsonStore::Open(schema_.Url(), o);
    o.fullSync = false;
    return std::make_unique<JsonStore>(file_, o);
  }
};

// Each thread on its own store: increments of one counter, plain writes, a compare-and-set and an
// Apply that must fail, and a transaction whose update throws. Every answer is the writer's own,
// and a store opened afterwards reads exactly what was reported written.
TEST_P(GroupedStoreTest, EachWriteInABatchKeepsItsOwnAnswer) {
  constexpr int kThreads = 8, kRounds = 15;
  std::vector<std::unique_ptr<JsonStore>> stores;
  for (int t = 0; t < kThreads; ++t) stores.push_back(Grouped());
  std::atomic<int> wrongAnswers{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      JsonStore& s = *stores[t];
      const std::string me = "/UsersNew/p" + std::to_string(t);
      try {
        for (int i = 0; i < kRounds; ++i) {
          s.Transaction("/count", [](const json& cur) -> std::optional<json> {
            return cur.is_number() ? cur.get<int>() + 1 : 1;
          });
          s.Set(me + "/Score", i);
          if (s.CompareAndSet(me + "/Score", -1, 999)) ++wrongAnswers;
          if (s.Apply({{me + "/Score", -1}}, {{me + "/Name", "never"}})) ++wrongAnswers;
          try {
            s.Transaction(me + "/Name", [](const json&) -> std::optional<json> { throw std::runtime_error("no"); });
            ++wrongAnswers;
          } catch (const std::runtime_error&) {
          }
          // Removal of a record's only child removes the record: its parent's lock on PostgreSQL.
          s.Set("/Temp/t" + std::to_string(t), json{{"a", i}});
          s.Transaction("/Temp/t" + std::to_string(t) + "/a", [](const json&) { return std::optional<json>(json()); });
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << "thread " << t << ": " << e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrongAnswers.load(), 0);
  stores.clear();
  Reopen();
  EXPECT_EQ(S().Get("/count"), kThreads * kRounds);
  EXPECT_TRUE(S().Get("/Temp").is_null());
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(S().Get("/UsersNew/p" + std::to_string(t)), (json{{"Score", kRounds - 1}}));
}

TWINPIX_ON_ANY_STORE(GroupedStoreTest);

}  // namespace
