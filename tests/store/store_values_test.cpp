// Values and concurrency that each database could get wrong its own way: exact numbers and their
// kind, any byte in a string, long strings in the order index, and many writers on one store.
#include "store/json_store.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

using json = nlohmann::json;

namespace {

class StoreValuesTest : public AnyStoreTest {};

TEST_P(StoreValuesTest, PrimitivesComeBackExactlyAndOfTheirKind) {
  const std::string longText(5000, 'x');
  const json values[] = {
      0, -1, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
      0.1, 1.0, 1e18, 1e300, 5e-324, -2.5,
      "", std::string("nul\0inside", 10), "Ünïcode ✓", longText,
      true, false,
  };
  for (size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    S().Set("/v/" + std::to_string(i), values[i]);
    json back = S().Get("/v/" + std::to_string(i));
    EXPECT_EQ(back, values[i]);
    EXPECT_EQ(back.type(), values[i].type());
    EXPECT_EQ(back.is_number_float(), values[i].is_number_float());
  }
  // What a read could not give back as it was is refused, and nothing is written: a text that is
  // not UTF-8 (every read around it would fail), a whole number the value column would round.
  const json refused[] = {"\xff\xfe not UTF-8", std::string("\xc0\xaf"), json(std::numeric_limits<uint64_t>::max()),
                          json(uint64_t{9223372036854775808u})};
  for (const auto& v : refused) {
    SCOPED_TRACE(v.dump(-1, ' ', false, json::error_handler_t::replace));
    EXPECT_THROW(S().Set("/bad", v), StoreError);
    EXPECT_THROW(S().Set("/bad", json{{"deep", {{"x", v}}}}), StoreError);
    EXPECT_TRUE(S().Get("/bad").is_null());
  }
  EXPECT_THROW(S().Set("/v/\xc0\xaf", 1), StoreError);  // nor a key
}

TEST_P(StoreValuesTest, LongAndOddStringsOrderByBytes) {
  const std::string a(3000, 'a');
  S().Set("/p", json{{"x", {{"S", a + "c"}}}, {"y", {{"S", a + "b"}}}, {"z", {{"S", std::string("a\0", 2)}}},
                     {"w", {{"S", "a"}}}, {"n1", {{"S", 1}}}, {"n2", {{"S", 1.0}}}});
  std::vector<std::string> keys;
  for (const auto& c : S().Query("/p", StoreQuery{StoreQuery::Order::Child, "S", StoreQuery::Limit::None, 0})) {
    keys.push_back(c.key);
  }
  // Equal numbers tie by key whatever their kind; "a" is a prefix of "a\0".
  EXPECT_EQ(keys, (std::vector<std::string>{"n1", "n2", "w", "z", "y", "x"}));
}

// Many threads on one store: scores of separate players, records made and removed beside them,
// a shared counter by transaction. Nothing is lost and no empty parent is left behind.
TEST_P(StoreValuesTest, ConcurrentWritersOnOneStoreKeepTheTreeWhole) {
  constexpr int kThreads = 6, kRounds = 30;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
     try {
      const std::string me = "/UsersNew/p" + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        S().Set(me + "/Score", i);
        S().Set("/Temp/t" + std::to_string(t), json{{"a", {{"b", i}}}});
        S().Remove("/Temp/t" + std::to_string(t) + "/a/b");
        S().Transaction("/count", [](const json& cur) -> std::optional<json> {
          return cur.is_number() ? cur.get<int>() + 1 : 1;
        });
      }
     } catch (const std::exception& e) { ADD_FAILURE() << "thread " << t << ": " << e.what(); }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(S().Get("/count"), kThreads * kRounds);
  EXPECT_TRUE(S().Get("/Temp").is_null());
  EXPECT_EQ(S().Query("/", StoreQuery{}).size(), 2u);  // UsersNew and count
  auto top = S().Query("/UsersNew", StoreQuery{StoreQuery::Order::Child, "Score", StoreQuery::Limit::Last, 3});
  ASSERT_EQ(top.size(), 3u);
  for (const auto& c : top) EXPECT_EQ(c.value, (json{{"Score", kRounds - 1}}));
}

// Keys that continue another key with a byte that sorts below '/' sit next to its rows in the
// table; each child still gets only its own rows.
TEST_P(StoreValuesTest, ChildrenWithKeysThatExtendEachOtherKeepTheirOwnRows) {
  S().Set("/b", json{{"a", {{"S", 2}, {"x", {{"y", 1}}}}}, {"a-b", {{"S", 1}, {"x", {{"z", 2}}}}},
                     {"a b", {{"S", 3}}}, {"a!", 7}});
  auto all = S().Query("/b", StoreQuery{StoreQuery::Order::Child, "S", StoreQuery::Limit::Last, 3});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].key, "a-b");
  EXPECT_EQ(all[0].value, (json{{"S", 1}, {"x", {{"z", 2}}}}));
  EXPECT_EQ(all[1].value, (json{{"S", 2}, {"x", {{"y", 1}}}}));
  EXPECT_EQ(all[2].value, (json{{"S", 3}}));
  auto keys = S().Query("/b", StoreQuery{});
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[2].key, "a!");  // " " sorts before "!"
  EXPECT_EQ(keys[2].value, 7);
  EXPECT_EQ(S().Get("/b/a"), (json{{"S", 2}, {"x", {{"y", 1}}}}));
}

TWINPIX_ON_ANY_STORE(StoreValuesTest);

TEST(StoreOpen, UrlPicksTheDatabase) {
  auto dir = std::filesystem::path(TWINPIX_BINARY_DIR) / "test-tmp" / "store" / "StoreOpen";
  std::filesystem::remove_all(dir);
  auto a = JsonStore::Open("sqlite:" + (dir / "a.sqlite").string());
  a->Set("/x", 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "a.sqlite"));
  EXPECT_EQ(JsonStore::Open((dir / "a.sqlite").string())->Get("/x"), 1);
  EXPECT_THROW(JsonStore::Open("sqlite:"), StoreError);
  // Nothing listens there: a clear storage error, no hang.
  try {
    JsonStore::Open("postgresql://nobody:hunter2@127.0.0.1:1/none?connect_timeout=2&password=hunter3");
    ADD_FAILURE() << "opened";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), StoreError::Kind::Storage);
    const std::string what = e.what();
    EXPECT_NE(what.find("postgresql://nobody:***@127.0.0.1:1/none"), std::string::npos) << what;
    // The password is never shown.
    EXPECT_EQ(what.find("hunter"), std::string::npos) << what;
  }
  a.reset();
  RemoveTreeWhenFree(dir);
}

}  // namespace
