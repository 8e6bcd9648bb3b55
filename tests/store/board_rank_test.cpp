#include "store/json_store.h"
#include "store/keys.h"
#include "store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

using json = nlohmann::json;

namespace {

// The board as the top list orders it, worked out from the tree itself: every record with a
// numeric Score above 0, highest first, equal scores in key order.
std::vector<std::string> Reference(const json& users) {
  std::vector<std::pair<double, std::string>> rows;
  if (users.is_object())
    for (const auto& [k, v] : users.items())
      if (v.is_object() && v.contains("Score") && v["Score"].is_number() && v["Score"].get<double>() > 0)
        rows.emplace_back(v["Score"].get<double>(), k);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return store_keys::KeyLess(a.second, b.second);
  });
  std::vector<std::string> out;
  for (auto& r : rows) out.push_back(r.second);
  return out;
}

// Every player's place, and some that have none, against the reference.
void ExpectBoardMatches(JsonStore& store, const std::string& when) {
  const json users = store.Get("/UsersNew");
  const std::vector<std::string> board = Reference(users);
  std::vector<std::string> asked = board;
  for (const char* none : {"nobody", "zero", "text"}) asked.push_back(none);
  for (const std::string& key : asked) {
    SCOPED_TRACE(when + ", player " + key);
    const BoardPlace place = store.BoardAround(key, 2);
    ASSERT_EQ(place.players, static_cast<int64_t>(board.size()));
    auto at = std::find(board.begin(), board.end(), key);
    if (at == board.end()) {
      EXPECT_FALSE(place.rank);
      continue;
    }
    const int64_t i = at - board.begin();
    ASSERT_TRUE(place.rank);
    ASSERT_EQ(*place.rank, i + 1);
    EXPECT_EQ(place.record, users[key]);
    std::vector<std::string> above, below, wantAbove, wantBelow;
    for (const auto& n : place.above) {
      above.push_back(n.key);
      EXPECT_EQ(n.rank, (std::find(board.begin(), board.end(), n.key) - board.begin()) + 1);
      EXPECT_EQ(n.record, users[n.key]);
    }
    for (const auto& n : place.below) {
      below.push_back(n.key);
      EXPECT_EQ(n.rank, (std::find(board.begin(), board.end(), n.key) - board.begin()) + 1);
    }
    for (int64_t j = std::max<int64_t>(0, i - 2); j < i; ++j) wantAbove.push_back(board[static_cast<size_t>(j)]);
    for (int64_t j = i + 1; j < std::min<int64_t>(static_cast<int64_t>(board.size()), i + 3); ++j)
      wantBelow.push_back(board[static_cast<size_t>(j)]);
    EXPECT_EQ(above, wantAbove);
    EXPECT_EQ(below, wantBelow);
  }
}

// Keys of every shape the tree orders: integers (which sort first, numerically), device-like hex,
// a seed entry with a blank, a one-character key, non-ASCII keys sharing their first bytes.
json Players(std::mt19937& rng, int n) {
  json users = json::object();
  const char* shapes[] = {"%08x-aa", "%x", "Top Score %u", "é%u", "éa%u", "%u"};
  for (int i = 0; i < n; ++i) {
    char key[40];
    std::snprintf(key, sizeof key, shapes[i % 6], static_cast<unsigned>(rng() % 100000));
    users[key] = {{"Name", std::string("P") + key}, {"Country", "Finland"}, {"AvatarIndex", i % 5},
                  {"Score", static_cast<int>(rng() % 6)}};
  }
  users["z"] = {{"Name", "Z"}, {"Score", 3}};
  users["zero"] = {{"Name", "Zero"}, {"Score", 0}};
  users["text"] = {{"Name", "Text"}, {"Score", "9"}};
  return users;
}

TEST_P(AnyStoreTest, BoardPlaceFollowsEveryKindOfScoreWrite) {
  std::mt19937 rng(11);
  S().Set("/UsersNew", Players(rng, 240));
  S().Set("/Elsewhere/a/Score", 50);  // a Score outside the board counts for nothing
  ExpectBoardMatches(S(), "filled");

  // A win's leaf write, a record written whole, a record removed, a score made a text, a score
  // that is a fraction, an operator's writes in one transaction, a record made a leaf.
  const json users = S().Get("/UsersNew");
  std::vector<std::string> keys;
  for (const auto& [k, v] : users.items()) keys.push_back(k);
  S().Set("/UsersNew/" + keys[3] + "/Score", 5);
  S().Set("/UsersNew/" + keys[4], json{{"Name", "Whole"}, {"Score", 4}});
  S().Remove("/UsersNew/" + keys[5]);
  S().Set("/UsersNew/" + keys[6] + "/Score", "high");
  S().Set("/UsersNew/" + keys[7] + "/Score", 2.5);
  S().Set("/UsersNew/" + keys[8] + "/Score", json{{"deep", 1}});
  S().Apply({}, {{"/UsersNew/" + keys[9] + "/Score", 0}, {"/UsersNew/" + keys[10] + "/Score", 1},
                 {"/UsersNew/new-one", json{{"Score", 5}}}});
  S().Set("/UsersNew/" + keys[11], 7);
  S().Transaction("/UsersNew/" + keys[12] + "/Score", [](const json& v) -> std::optional<json> { return v.is_number() ? v.get<int>() + 1 : 1; });
  ExpectBoardMatches(S(), "after single writes");

  // The weekly clear: every score 0 in one transaction, then the seeds.
  std::vector<JsonStore::PathValue> clear;
  const json before = S().Get("/UsersNew");
  for (const auto& [k, v] : before.items())
    if (v.is_object() && v.contains("Score")) clear.push_back({"/UsersNew/" + k + "/Score", 0});
  S().Apply({}, clear);
  EXPECT_EQ(S().BoardAround(keys[0], 2).players, 0);
  S().Set("/UsersNew/Top Score 1", json{{"Score", 45}, {"Name", "Brivo"}});
  ExpectBoardMatches(S(), "after the clear");

  // The whole tree replaced, as a restore does, and the board removed.
  S().Set("/", json{{"UsersNew", Players(rng, 60)}});
  ExpectBoardMatches(S(), "after the root was replaced");
  S().Remove("/UsersNew");
  ExpectBoardMatches(S(), "with no players");
}

TEST_P(AnyStoreTest, BoardPlaceRefusesBadKeysAndKnowsNobody) {
  EXPECT_THROW(S().BoardAround("a/b", 2), StoreError);
  EXPECT_THROW(S().BoardAround("", 2), StoreError);
  const BoardPlace none = S().BoardAround("nobody", 2);
  EXPECT_EQ(none.players, 0);
  EXPECT_FALSE(none.rank);
}

// A store written before the board kept its counts gets them at its next opening.
TEST_F(StoreTest, CountsAreMadeForAStoreThatHadNone) {
  std::mt19937 rng(5);
  S().Set("/UsersNew", Players(rng, 80));
  store_.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP TRIGGER board_insert; DROP TRIGGER board_delete; DROP TRIGGER board_update_out;"
                         "DROP TRIGGER board_update_in; DROP TABLE board_score; DROP TABLE board_bucket;"
                         "UPDATE node SET val = 4 WHERE k = 'Score' AND val = 1;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  store_ = std::make_unique<JsonStore>(file_, JsonStore::Options{false});
  ExpectBoardMatches(S(), "reopened");
}

}  // namespace
