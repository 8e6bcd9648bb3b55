// The SQLite store reads a record's primitive children from one packed row: the top of a board
// read that way equals the records read node by node, whatever wrote them, and a file made before
// the packed rows reads the same once opened.
#include "store/json_store.h"
#include "store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using json = nlohmann::json;

namespace {

const StoreQuery kTop{StoreQuery::Order::Child, "S", StoreQuery::Limit::Last, 3};

// The top three of /b, and each of those children read alone.
void ExpectTopAsRead(JsonStore& store, const json& want) {
  auto top = store.Query("/b", kTop);
  json got = json::object();
  for (const auto& c : top) {
    got[c.key] = c.value;
    EXPECT_EQ(c.value, store.Get("/b/" + c.key)) << c.key;
    // The same kind of number, not only an equal one.
    if (c.value.is_object() && c.value.contains("S")) EXPECT_EQ(c.value["S"].dump(), store.Get("/b/" + c.key + "/S").dump());
  }
  EXPECT_EQ(got, want);
}

class PackedLeavesTest : public StoreTest {};

// Each step writes, then the top is read; the rows of every child changed must be packed again.
TEST_F(PackedLeavesTest, TheTopFollowsEveryKindOfWrite) {
  struct Step {
    const char* what;
    std::function<void(JsonStore&)> write;
    json top;
  };
  const json big = [] {
    json r = {{"S", 5}};
    for (int i = 0; i < 70; ++i) r["f" + std::to_string(i)] = i;  // past the packed size
    return r;
  }();
  const Step steps[] = {
      {"whole records", [](JsonStore& s) { s.Set("/b", {{"a", {{"S", 1}, {"n", "x\"y\\\n\x01é😀"}}}, {"c", {{"S", 2}, {"t", true}}}, {"d", {{"S", 3}, {"f", false}}}}); },
       {{"a", {{"S", 1}, {"n", "x\"y\\\n\x01é😀"}}}, {"c", {{"S", 2}, {"t", true}}}, {"d", {{"S", 3}, {"f", false}}}}},
      {"a leaf changed", [](JsonStore& s) { s.Set("/b/a/n", 7); },
       {{"a", {{"S", 1}, {"n", 7}}}, {"c", {{"S", 2}, {"t", true}}}, {"d", {{"S", 3}, {"f", false}}}}},
      {"a leaf removed", [](JsonStore& s) { s.Remove("/b/c/t"); },
       {{"a", {{"S", 1}, {"n", 7}}}, {"c", {{"S", 2}}}, {"d", {{"S", 3}, {"f", false}}}}},
      {"a leaf made an object", [](JsonStore& s) { s.Set("/b/d/f", {{"x", 1}}); },
       {{"a", {{"S", 1}, {"n", 7}}}, {"c", {{"S", 2}}}, {"d", {{"S", 3}, {"f", {{"x", 1}}}}}}},
      {"the object made a leaf again", [](JsonStore& s) { s.Set("/b/d/f", "back"); },
       {{"a", {{"S", 1}, {"n", 7}}}, {"c", {{"S", 2}}}, {"d", {{"S", 3}, {"f", "back"}}}}},
      {"fractional and integer keys", [](JsonStore& s) { s.Set("/b/c", {{"S", 2.5}, {"7", 1.0}, {"-3", 9007199254740993}}); },
       {{"a", {{"S", 1}, {"n", 7}}}, {"c", {{"S", 2.5}, {"7", 1.0}, {"-3", 9007199254740993}}}, {"d", {{"S", 3}, {"f", "back"}}}}},
      {"integer keys alone", [](JsonStore& s) { s.Set("/b/c", {{"S", 4}, {"7", 1}, {"-3", -9223372036854775807LL}}); },
       {{"a", {{"S", 1}, {"n", 7}}}, {"c", {{"S", 4}, {"7", 1}, {"-3", -9223372036854775807LL}}}, {"d", {{"S", 3}, {"f", "back"}}}}},
      {"a large record", [&](JsonStore& s) { s.Set("/b/a", big); },
       {{"a", big}, {"c", {{"S", 4}, {"7", 1}, {"-3", -9223372036854775807LL}}}, {"d", {{"S", 3}, {"f", "back"}}}}},
      {"a record removed", [](JsonStore& s) { s.Remove("/b/d"); s.Set("/b/e", {{"S", 0}}); },
       {{"a", big}, {"c", {{"S", 4}, {"7", 1}, {"-3", -9223372036854775807LL}}}, {"e", {{"S", 0}}}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.write(S());
    ExpectTopAsRead(S(), step.top);
  }
}

// A data folder from before the packed rows: the node table alone, written as that build did.
TEST_F(PackedLeavesTest, AStoreMadeBeforeThePackedRowsReadsTheSameAndStaysInStep) {
  store_.reset();
  std::filesystem::remove(file_);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  const char* old =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE node (parent TEXT NOT NULL, k TEXT NOT NULL, grand TEXT, rank INTEGER NOT NULL, val,"
      " PRIMARY KEY (parent, k)) WITHOUT ROWID;"
      "CREATE INDEX node_by_child ON node (grand, k, rank, val, parent);"
      "INSERT INTO node VALUES ('', 'b', NULL, 5, NULL);"
      "INSERT INTO node VALUES ('/b', 'a', '', 5, NULL), ('/b/a', 'S', '/b', 3, 1), ('/b/a', 'N', '/b', 4, 'Ann');"
      "INSERT INTO node VALUES ('/b', 'c', '', 5, NULL), ('/b/c', 'S', '/b', 3, 2), ('/b/c', 'R', '/b', 2, NULL);"
      "INSERT INTO node VALUES ('/b', 'd', '', 5, NULL), ('/b/d', 'S', '/b', 3, 3), ('/b/d', 'P', '/b', 5, NULL),"
      " ('/b/d/P', 'x', '/b/d', 3, 1.5);";
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_close(db);

  store_ = std::make_unique<JsonStore>(file_, JsonStore::Options{false});
  ExpectTopAsRead(S(), {{"a", {{"S", 1}, {"N", "Ann"}}}, {"c", {{"S", 2}, {"R", true}}}, {"d", {{"S", 3}, {"P", {{"x", 1.5}}}}}});
  S().Set("/b/a/S", 10);
  ExpectTopAsRead(S(), {{"a", {{"S", 10}, {"N", "Ann"}}}, {"c", {{"S", 2}, {"R", true}}}, {"d", {{"S", 3}, {"P", {{"x", 1.5}}}}}});
  // Opened again, the file is not filled twice.
  store_ = std::make_unique<JsonStore>(file_, JsonStore::Options{false});
  ExpectTopAsRead(S(), {{"a", {{"S", 10}, {"N", "Ann"}}}, {"c", {{"S", 2}, {"R", true}}}, {"d", {{"S", 3}, {"P", {{"x", 1.5}}}}}});
}

}  // namespace
