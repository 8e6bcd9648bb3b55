#include "store/json_store.h"
#include "store/keys.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using json = nlohmann::json;

namespace {

std::vector<std::string> Keys(const std::vector<StoreChild>& children) {
  std::vector<std::string> out;
  for (const auto& c : children) out.push_back(c.key);
  return out;
}

StoreQuery ByChild(std::string child, StoreQuery::Limit limit = StoreQuery::Limit::None, size_t n = 0) {
  return StoreQuery{StoreQuery::Order::Child, std::move(child), limit, n};
}

StoreQuery ByKey(StoreQuery::Limit limit = StoreQuery::Limit::None, size_t n = 0) {
  return StoreQuery{StoreQuery::Order::Key, "", limit, n};
}

TEST_P(AnyStoreTest, RefusedKeysAndDepthWriteNothing) {
  S().Set("/keep", "me");
  const json before = S().Get("/");
  std::string deep;
  for (int i = 0; i < 33; ++i) deep += "/d";
  json deepValue = 1;
  for (int i = 0; i < 3; ++i) deepValue = json{{"d", deepValue}};

  struct Case {
    std::string path;
    json value;
    StoreError::Kind kind;
    std::string message;
  } cases[] = {
      {"/a//b", 1, StoreError::Kind::BadKey, "may not be empty"},
      {"/" + std::string(769, 'k'), 1, StoreError::Kind::BadKey, "769 bytes long"},
      {"/a.b", 1, StoreError::Kind::BadKey, "holds '.'"},
      {"/a$", 1, StoreError::Kind::BadKey, "holds '$'"},
      {"/a#", 1, StoreError::Kind::BadKey, "holds '#'"},
      {"/a[0", 1, StoreError::Kind::BadKey, "holds '['"},
      {"/a]", 1, StoreError::Kind::BadKey, "holds ']'"},
      {std::string("/a\x01"), 1, StoreError::Kind::BadKey, "control character"},
      {"/a\x7f", 1, StoreError::Kind::BadKey, "control character"},
      {std::string("/a\nb"), 1, StoreError::Kind::BadKey, "\\x0a"},
      // The rules hold inside values too, and a refused child stops the whole write.
      {"/UsersNew/x", json{{"Name", "n"}, {"bad/key", 1}}, StoreError::Kind::BadKey, "holds '/'"},
      {"/UsersNew/x", json{{"Name", "n"}, {"", 1}}, StoreError::Kind::BadKey, "may not be empty"},
      {deep, 1, StoreError::Kind::TooDeep, "deeper than 32"},
      {deep.substr(0, 30 * 2), deepValue, StoreError::Kind::TooDeep, "deeper than 32"},
      {"/n", std::nan(""), StoreError::Kind::BadValue, "finite"},
      {"/", 5, StoreError::Kind::BadValue, "root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(store_keys::Printable(c.path));
    try {
      S().Set(c.path, c.value);
      ADD_FAILURE() << "accepted";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(S().Get("/"), before);
  }
  EXPECT_THROW(S().Query("/x", ByChild("a.b")), StoreError);

  // At the limits: 768 bytes, 32 levels, any other printable or UTF-8 text.
  S().Set("/" + std::string(768, 'k'), 1);
  S().Set(deep.substr(0, 32 * 2), 1);
  S().Set("/Top Score 1/Name", "Ünïcode ✓ -_:;,@!%&*()");
  EXPECT_EQ(S().Get("/Top Score 1/Name"), "Ünïcode ✓ -_:;,@!%&*()");
}

TEST_P(AnyStoreTest, SetGetRemoveKeepOnlyNodesWithChildren) {
  S().Set("/UsersNew/dev1", json{{"Name", "Ann"}, {"Score", 3}, {"Ratio", 0.5}, {"Ok", true}, {"Empty", json::object()}});
  EXPECT_EQ(S().Get("/UsersNew/dev1"), (json{{"Name", "Ann"}, {"Score", 3}, {"Ratio", 0.5}, {"Ok", true}}));
  EXPECT_EQ(S().Get("/UsersNew/dev1/Score"), 3);
  EXPECT_TRUE(S().Get("/UsersNew/dev1/Empty").is_null());
  EXPECT_TRUE(S().Get("/UsersNew/nobody").is_null());

  // A leaf replaced by a leaf, by an object, and a child written below a leaf.
  S().Set("/UsersNew/dev1/Score", "text");
  S().Set("/UsersNew/dev1/Name", json{{"First", "A"}});
  S().Set("/LastResetDate", "2026-12-21");
  S().Set("/LastResetDate/x", 1);
  EXPECT_EQ(S().Get("/LastResetDate"), (json{{"x", 1}}));
  EXPECT_EQ(S().Get("/UsersNew/dev1/Name/First"), "A");

  // Arrays become objects keyed by index; null children are dropped.
  S().Set("/list", json::array({"a", nullptr, "c"}));
  EXPECT_EQ(S().Get("/list"), (json{{"0", "a"}, {"2", "c"}}));

  // Removing the last child removes the parents it leaves empty, but not the ones still holding.
  S().Set("/a/b/c/d", 1);
  S().Set("/a/keep", 2);
  S().Remove("/a/b/c/d");
  EXPECT_EQ(S().Get("/a"), (json{{"keep", 2}}));
  S().Set("/a/keep", json::object());
  EXPECT_TRUE(S().Get("/a").is_null());
  EXPECT_TRUE(S().Query("/", ByKey()).size() == 3);  // UsersNew, LastResetDate, list

  // Nothing lives only in memory.
  Reopen();
  EXPECT_EQ(S().Get("/UsersNew/dev1/Score"), "text");
  S().Set("/", json());
  EXPECT_TRUE(S().Get("/").is_null());
}

TEST_P(AnyStoreTest, OrderByChildRanksThenTiesByKey) {
  json players = {
      {"obj", {{"Score", {{"x", 1}}}}},
      {"str_b", {{"Score", "b"}}},
      {"str_a", {{"Score", "a"}}},
      {"str_10", {{"Score", "10"}}},
      {"n_big", {{"Score", 100}}},
      {"n_neg", {{"Score", -2.5}}},
      {"n_int", {{"Score", 7}}},
      {"n_float", {{"Score", 7.5}}},
      {"tie_b", {{"Score", 5}}},
      {"tie_a", {{"Score", 5}}},
      {"5", {{"Score", 5}}},  // an integer key goes before the other keys on a tie
      {"t", {{"Score", true}}},
      {"f", {{"Score", false}}},
      {"none_b", {{"Name", "x"}}},
      {"none_a", {{"Score", nullptr}, {"Name", "y"}}},
      {"leaf", 42},
  };
  S().Set("/UsersNew", players);
  const std::vector<std::string> all = {"leaf",  "none_a", "none_b", "f",     "t",      "n_neg",
                                        "5",     "tie_a",  "tie_b",  "n_int", "n_float", "n_big",
                                        "str_10", "str_a", "str_b",  "obj"};
  EXPECT_EQ(Keys(S().Query("/UsersNew", ByChild("Score"))), all);

  struct Case {
    StoreQuery::Limit limit;
    size_t n;
    std::vector<std::string> want;
  } cases[] = {
      {StoreQuery::Limit::First, 2, {"leaf", "none_a"}},
      {StoreQuery::Limit::First, 5, {"leaf", "none_a", "none_b", "f", "t"}},
      {StoreQuery::Limit::Last, 3, {"str_a", "str_b", "obj"}},
      {StoreQuery::Limit::Last, 14, std::vector<std::string>(all.begin() + 2, all.end())},
      {StoreQuery::Limit::Last, 100, all},
      {StoreQuery::Limit::First, 100, all},
      {StoreQuery::Limit::Last, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n));
    EXPECT_EQ(Keys(S().Query("/UsersNew", ByChild("Score", c.limit, c.n))), c.want);
  }
  // Results carry the whole child.
  auto top = S().Query("/UsersNew", ByChild("Score", StoreQuery::Limit::Last, 1));
  EXPECT_EQ(top[0].value, (json{{"Score", {{"x", 1}}}}));
  auto none = S().Query("/UsersNew", ByChild("Score", StoreQuery::Limit::First, 1));
  EXPECT_EQ(none[0].value, 42);
}

TEST_P(AnyStoreTest, KeyOrderPutsIntegerKeysFirstNumerically) {
  for (const char* k : {"b", "10", "a", "9", "-1", "007", "-0", "2147483648", "2147483647", "Top Score 1"}) {
    S().Set(std::string("/k/") + k, 1);
  }
  const std::vector<std::string> want = {"-1", "9", "10", "2147483647", "-0", "007", "2147483648",
                                         "Top Score 1", "a", "b"};
  EXPECT_EQ(Keys(S().Query("/k", ByKey())), want);
  EXPECT_EQ(Keys(S().Query("/k", ByKey(StoreQuery::Limit::First, 2))), (std::vector<std::string>{"-1", "9"}));
  EXPECT_EQ(Keys(S().Query("/k", ByKey(StoreQuery::Limit::Last, 2))), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(S().Get("/k").size(), want.size());
  EXPECT_TRUE(S().Query("/nothing", ByKey()).empty());
}

TEST_P(AnyStoreTest, PushedKeysAreUniqueAndInCreationOrder) {
  std::vector<std::string> made;
  for (int i = 0; i < 300; ++i) made.push_back(S().Push("/WinnersNew", json{{"Score", i}}));
  EXPECT_EQ(std::set<std::string>(made.begin(), made.end()).size(), made.size());
  EXPECT_EQ(Keys(S().Query("/WinnersNew", ByKey())), made);
  for (const auto& k : made) EXPECT_FALSE(store_keys::KeyProblem(k)) << k;
  EXPECT_EQ(S().Get("/WinnersNew/" + made[7] + "/Score"), 7);
}

TEST_P(AnyStoreTest, CompareAndSetWritesOnlyOverTheExpectedValue) {
  json found;
  EXPECT_TRUE(S().CompareAndSet("/ResetScore/IsReset", nullptr, false, &found));
  EXPECT_FALSE(S().CompareAndSet("/ResetScore/IsReset", true, false, &found));
  EXPECT_EQ(found, false);
  EXPECT_TRUE(S().CompareAndSet("/ResetScore", json{{"IsReset", false}}, json{{"IsReset", true}, {"On", "x"}}));
  EXPECT_EQ(S().Get("/ResetScore/IsReset"), true);
}

// Two clients of one file claim a flag at once; every round has exactly one winner, and a shared
// counter counts every increment of both.
TEST_P(AnyStoreTest, RacingTransactionsHaveExactlyOneWinner) {
  auto other = OpenAnother();
  const int rounds = 40;
  for (int round = 0; round < rounds; ++round) {
    S().Set("/ResetScore/IsReset", false);
    std::atomic<int> winners{0};
    auto claim = [&](JsonStore& store) {
      auto r = store.Transaction("/ResetScore/IsReset", [](const json& cur) -> std::optional<json> {
        if (cur != false) return std::nullopt;
        return true;
      });
      if (r.committed) ++winners;
      EXPECT_EQ(r.value, true);
      for (int i = 0; i < 5; ++i) {
        store.Transaction("/count", [](const json& cur) -> std::optional<json> {
          return cur.is_number() ? cur.get<int>() + 1 : 1;
        });
      }
    };
    std::thread a(claim, std::ref(S()));
    std::thread b(claim, std::ref(*other));
    a.join();
    b.join();
    EXPECT_EQ(winners.load(), 1) << "round " << round;
  }
  EXPECT_EQ(S().Get("/count"), rounds * 10);
}

// On PostgreSQL a transaction holds its path from the read to the write: writers of one counter
// queue however slow their update (each update runs once), and a write to the parent waits for
// the transaction below it. A transaction that empties its parent removes the parent too.
TEST_P(AnyStoreTest, TransactionsQueueOnTheirPath) {
  using namespace std::chrono_literals;
  if (!Postgres()) GTEST_SKIP() << "SQLite runs a transaction as compare-and-set from the value found";
  auto other = OpenAnother();
  constexpr int kThreads = 8, kRounds = 10;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      JsonStore& store = t % 2 ? *other : S();
      try {
        for (int i = 0; i < kRounds; ++i) {
          store.Transaction("/count", [&](const json& cur) -> std::optional<json> {
            ++runs;
            std::this_thread::sleep_for(2ms);
            return cur.is_number() ? cur.get<int>() + 1 : 1;
          });
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << "thread " << t << ": " << e.what();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(S().Get("/count"), kThreads * kRounds);
  EXPECT_EQ(runs.load(), kThreads * kRounds);

  std::atomic<bool> inside{false};
  std::thread below([&] {
    S().Transaction("/a/b", [&](const json& cur) -> std::optional<json> {
      inside = true;
      std::this_thread::sleep_for(200ms);
      return cur.is_number() ? cur.get<int>() + 1 : 1;
    });
  });
  while (!inside) std::this_thread::sleep_for(1ms);
  other->Set("/a", json{{"b", 100}, {"c", 1}});
  below.join();
  EXPECT_EQ(S().Get("/a"), (json{{"b", 100}, {"c", 1}}));

  S().Set("/x/y/z", 1);
  auto r = S().Transaction("/x/y/z", [](const json&) -> std::optional<json> { return json::object(); });
  EXPECT_TRUE(r.committed);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_TRUE(S().Get("/x").is_null());
}

// Several paths in one transaction: all written when every expected value holds, none otherwise;
// two clients moving a sum between two paths never lose or make any.
TEST_P(AnyStoreTest, ApplyWritesEveryPathOrNone) {
  S().Set("/a", json{{"n", 5}});
  std::vector<json> found;
  EXPECT_FALSE(S().Apply({{"/a", json{{"n", 4}}}, {"/b", nullptr}}, {{"/a/n", 0}, {"/b/n", 9}, {"/c", "x"}}, &found));
  EXPECT_EQ(found, (std::vector<json>{json{{"n", 5}}, json()}));
  EXPECT_EQ(S().Get("/b"), json());
  EXPECT_EQ(S().Get("/c"), json());
  EXPECT_TRUE(S().Apply({{"/a", json{{"n", 5}}}, {"/b", nullptr}}, {{"/a/n", 0}, {"/b/n", 5}, {"/a", nullptr}, {"/c", "x"}}));
  EXPECT_EQ(S().Get("/"), json::parse(R"({"b":{"n":5},"c":"x"})"));

  S().Set("/x", 100);
  S().Set("/y", 0);
  auto other = OpenAnother();
  auto move = [](JsonStore& store) {
    for (int i = 0; i < 25;) {
      const json x = store.Get("/x"), y = store.Get("/y");
      if (store.Apply({{"/x", x}, {"/y", y}}, {{"/x", x.get<int>() - 1}, {"/y", y.get<int>() + 1}})) ++i;
    }
  };
  std::thread a(move, std::ref(S()));
  std::thread b(move, std::ref(*other));
  a.join();
  b.join();
  EXPECT_EQ(S().Get("/x"), 50);
  EXPECT_EQ(S().Get("/y"), 50);
}

// The weekly clear writes every player's score in one call: more paths than a database's lock
// table holds locks for.
TEST_P(AnyStoreTest, ApplyOverThousandsOfPathsWritesThemAllAndKeepsOrder) {
  constexpr int kPlayers = 40000;
  json players = json::object();
  for (int i = 0; i < kPlayers; ++i) players["p" + std::to_string(i)] = json{{"Score", i % 50}};
  S().Set("/UsersNew", players);
  std::vector<JsonStore::PathValue> clear;
  for (int i = 0; i < kPlayers; ++i) clear.push_back({"/UsersNew/p" + std::to_string(i) + "/Score", 0});
  // A writer below the cleared paths at the same time waits for the clear or goes first; either
  // way its write stays whole.
  auto other = OpenAnother();
  std::thread writer([&] { other->Set("/UsersNew/late/Score", 7); });
  bool cleared = false;
  EXPECT_NO_THROW(cleared = S().Apply({}, clear));
  writer.join();
  EXPECT_TRUE(cleared);
  const json after = S().Get("/UsersNew");
  for (int i = 0; i < kPlayers; i += 997) EXPECT_EQ(after["p" + std::to_string(i)]["Score"], 0) << i;
  EXPECT_EQ(after["p" + std::to_string(kPlayers - 1)]["Score"], 0);
  EXPECT_EQ(after["late"]["Score"], 7);
}

TWINPIX_ON_ANY_STORE(AnyStoreTest);

}  // namespace
