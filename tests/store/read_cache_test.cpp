// Reads kept in memory: after any write through the process's stores, a read through the cache
// answers what a fresh read answers; another process's writes show once a copy has aged out.
#include "store/json_store.h"
#include "store/read_cache.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

using json = nlohmann::json;

namespace {

const StoreQuery kTop{StoreQuery::Order::Child, "Score", StoreQuery::Limit::Last, 5};

json Children(const std::vector<StoreChild>& children) {
  json out = json::array();
  for (const auto& c : children) out.push_back(json::array({c.key, c.value}));
  return out;
}

class ReadCacheTest : public AnyStoreTest {
 protected:
  std::unique_ptr<JsonStore> Open(int readCacheMs) {
    JsonStore::Options o;
    o.readCacheMs = readCacheMs;
    o.fullSync = false;
    if (Postgres()) return JsonStore::Open(schema_.Url(), o);
    return std::make_unique<JsonStore>(file_, o);
  }
  void Fill(JsonStore& s, int players) {
    json users = json::object();
    for (int i = 0; i < players; ++i)
      users["p" + std::to_string(i)] = {{"Name", "Player " + std::to_string(i)}, {"Score", i * 10}, {"AvatarIndex", 1}};
    s.Set("/UsersNew", users);
  }
};

// Each write below goes through one store (a cached one or a plain one: both tell the process's
// cache), and then the cached store's top and record reads must match a fresh read. The writes
// are the ones that move a board: a player climbing in, one falling out, a tie with the lowest
// shown, a removal, a whole record, a field that is not the score, a score that becomes an
// object, the whole players node, the root, and each way of writing (Set, compare-and-set, Apply,
// transaction, push).
TEST_P(ReadCacheTest, AfterEveryWriteACachedReadAnswersAsAFreshOne) {
  auto cached = Open(60000);
  auto plain = Open(0);
  Fill(*plain, 20);
  struct Step {
    const char* what;
    std::function<void(JsonStore&)> write;
  };
  const std::vector<Step> steps = {
      {"a low score, below the top", [](JsonStore& s) { s.Set("/UsersNew/p3/Score", 35); }},
      {"a field besides the score", [](JsonStore& s) { s.Set("/UsersNew/p2/AvatarIndex", 7); }},
      {"a shown player's name", [](JsonStore& s) { s.Set("/UsersNew/p19/Name", "Top"); }},
      {"a climb into the top", [](JsonStore& s) { s.Set("/UsersNew/p1/Score", 500); }},
      {"a tie with the lowest shown, ahead of it by key", [](JsonStore& s) { s.Set("/UsersNew/p9/Score", 160); }},
      {"a shown player falling out", [](JsonStore& s) { s.Set("/UsersNew/p19/Score", 0); }},
      {"a new whole record", [](JsonStore& s) { s.Set("/UsersNew/new", json{{"Name", "N"}, {"Score", 999}}); }},
      {"a field deep in a kept record", [](JsonStore& s) { s.Set("/UsersNew/p1/Extra/a", 1); }},
      {"that field removed, its object with it", [](JsonStore& s) { s.Remove("/UsersNew/p1/Extra/a"); }},
      {"a fraction", [](JsonStore& s) { s.Set("/UsersNew/p1/AvatarIndex", 2.5); }},
      {"a field under a number", [](JsonStore& s) { s.Set("/UsersNew/p1/AvatarIndex/z", 3); }},
      {"an empty object over a field", [](JsonStore& s) { s.Set("/UsersNew/p1/AvatarIndex", json::object()); }},
      {"a compare-and-set that finds another value",
       [](JsonStore& s) { s.CompareAndSet("/UsersNew/p1/Name", "not this", "never"); }},
      {"an apply whose condition fails",
       [](JsonStore& s) { s.Apply({{"/UsersNew/p1/Name", "not this"}}, {{"/UsersNew/p1/Name", "never"}}); }},
      {"a whole record without a score", [](JsonStore& s) { s.Set("/UsersNew/p1", json{{"Name", "No score"}}); }},
      {"its only field removed, the record with it", [](JsonStore& s) { s.Remove("/UsersNew/p1/Name"); }},
      {"a field of a record that was not there", [](JsonStore& s) { s.Set("/UsersNew/p1/Name", "Back"); }},
      {"a removal of a shown record", [](JsonStore& s) { s.Remove("/UsersNew/new"); }},
      {"a removal below the top", [](JsonStore& s) { s.Remove("/UsersNew/p4"); }},
      {"a score that is an object", [](JsonStore& s) { s.Set("/UsersNew/p5/Score/deep", 1); }},
      {"a text score", [](JsonStore& s) { s.Set("/UsersNew/p6/Score", "text"); }},
      {"compare-and-set", [](JsonStore& s) { s.CompareAndSet("/UsersNew/p7/Score", 70, 1000); }},
      {"apply", [](JsonStore& s) { s.Apply({}, {{"/UsersNew/p8/Score", 2000}, {"/UsersNew/p9/Name", "Nine"}}); }},
      {"a transaction",
       [](JsonStore& s) {
         s.Transaction("/UsersNew/p10/Score", [](const json& v) { return std::optional<json>(v.get<int>() + 5000); });
       }},
      {"a push", [](JsonStore& s) { s.Push("/UsersNew", json{{"Score", 3000}}); }},
      {"the players node", [](JsonStore& s) { s.Set("/UsersNew", json{{"solo", {{"Score", 1}}}}); }},
      {"the root", [](JsonStore& s) { s.Set("/", json{{"UsersNew", {{"a", {{"Score", 2}}}, {"b", {{"Score", 3}}}}}}); }},
  };
  int i = 0;
  for (const auto& step : steps) {
    // Read first, so a copy is there for the write to make stale.
    cached->Query("/UsersNew", kTop);
    cached->GetCached("/UsersNew/p1");
    cached->GetCached("/UsersNew/p1/Score");
    step.write(++i % 2 ? *cached : *plain);
    EXPECT_EQ(Children(cached->Query("/UsersNew", kTop)), Children(plain->Query("/UsersNew", kTop))) << step.what;
    EXPECT_EQ(cached->GetCached("/UsersNew/p1"), plain->Get("/UsersNew/p1")) << step.what;
    EXPECT_EQ(cached->GetCached("/UsersNew/p1/Score"), plain->Get("/UsersNew/p1/Score")) << step.what;
  }
}

// Readers through the cache while writers move scores in and out of the top: once the writers
// stop, what the cache answers is what the database holds. A read that overlapped a write must
// not have been kept.
TEST_P(ReadCacheTest, ReadsRacingWritesKeepNoStaleCopy) {
  auto plain = Open(0);
  Fill(*plain, 30);
  std::vector<std::unique_ptr<JsonStore>> stores;
  for (int t = 0; t < 6; ++t) stores.push_back(Open(60000));
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&, t] {
      while (!stop.load()) {
        stores[t]->Query("/UsersNew", kTop);
        stores[t]->GetCached("/UsersNew/p" + std::to_string(t));
      }
    });
  }
  std::vector<std::thread> writers;
  for (int t = 3; t < 6; ++t) {
    writers.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t));
      for (int i = 0; i < 300; ++i) {
        // Half of them race each other in the records the readers keep.
        const std::string who = "/UsersNew/p" + std::to_string(rng() % (i % 2 ? 3 : 30));
        stores[t]->Set(who + (i % 4 < 2 ? "/Score" : "/AvatarIndex"), static_cast<int>(rng() % 400));
      }
    });
  }
  for (auto& w : writers) w.join();
  stop = true;
  for (auto& r : readers) r.join();
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(Children(stores[t]->Query("/UsersNew", kTop)), Children(plain->Query("/UsersNew", kTop)));
    const std::string who = "/UsersNew/p" + std::to_string(t);
    EXPECT_EQ(stores[t]->GetCached(who), plain->Get(who));
  }
}

// A write by another process is not told to this one: its copy shows the old value until it is
// older than the time to keep, and never past it.
TEST_P(ReadCacheTest, AnotherProcessesWriteShowsOnceTheCopyAgesOut) {
  auto cached = Open(300);
  Fill(*cached, 8);
  ASSERT_EQ(cached->GetCached("/UsersNew/p0/Score"), 0);
  ASSERT_EQ(cached->Query("/UsersNew", kTop).back().key, "p7");
  const auto readAt = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int status = 1;
    try {
      JsonStore::Options o;
      o.fullSync = false;
      auto other = Postgres() ? JsonStore::Open(schema_.Url(), o) : std::make_unique<JsonStore>(file_, o);
      other->Set("/UsersNew/p0/Score", 9999);
      status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  const json early = cached->GetCached("/UsersNew/p0/Score");
  if (std::chrono::steady_clock::now() - readAt < std::chrono::milliseconds(250)) {
    EXPECT_EQ(early, 0) << "the copy is still young";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(cached->GetCached("/UsersNew/p0/Score"), 9999);
  EXPECT_EQ(cached->Query("/UsersNew", kTop).back().key, "p0");
}

TWINPIX_ON_ANY_STORE(ReadCacheTest);

}  // namespace

namespace {

// Many devices' records of many small fields (each a few KB of JSON, many times that in memory):
// the copies stay within their budget, and copies past their time go as new ones come rather
// than being held until the count of copies is reached.
TEST(ReadCacheMemory, CopiesStayWithinTheirBudgetAndExpiredOnesGo) {
  using store_cache::ReadCache;
  json record = json::object();
  for (int f = 0; f < 30; ++f)
    for (int i = 0; i < 20; ++i) record["f" + std::to_string(f)]["k" + std::to_string(i)] = i;
  auto load = [&] { return record; };
  {
    ReadCache cache;
    for (int i = 0; i < 2000; ++i) {
      cache.Get({"UsersNew", "d" + std::to_string(i)}, std::chrono::minutes(1), load);
      ASSERT_LE(cache.Bytes(), ReadCache::kMaxBytes) << "after " << i + 1 << " records";
    }
  }
  ReadCache cache;
  for (int i = 0; i < 300; ++i) cache.Get({"UsersNew", "d" + std::to_string(i)}, std::chrono::milliseconds(20), load);
  const size_t held = cache.Bytes();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  cache.Get({"Blocked", "d0"}, std::chrono::milliseconds(20), [] { return json(); });
  EXPECT_LT(cache.Bytes(), held / 100);
}

}  // namespace
