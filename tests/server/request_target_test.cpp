#include "server/request_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace request_target;

namespace {

struct KeysCase {
  const char* name;
  std::string path;
  std::vector<std::string> keys;  // expected keys; empty with `kind` for a refusal
  const char* kind;               // "" when accepted
};

class DbKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(DbKeysTest, DecodesOrRefuses) {
  const KeysCase& c = GetParam();
  Refusal why;
  auto keys = DbKeys(c.path, why);
  if (std::string(c.kind).empty()) {
    ASSERT_TRUE(keys) << why.message;
    EXPECT_EQ(*keys, c.keys);
  } else {
    EXPECT_FALSE(keys);
    EXPECT_EQ(why.kind, c.kind);
    EXPECT_FALSE(why.message.empty());
  }
}

std::string Deep(int levels) {
  std::string p;
  for (int i = 0; i < levels; ++i) p += "/k";
  return p + ".json";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DbKeysTest,
    ::testing::Values(KeysCase{"Root", "/.json", {}, ""}, KeysCase{"RootWithoutSlash", ".json", {}, ""},
                      KeysCase{"EscapedSpace", "/UsersNew/Top%20Score%201.json", {"UsersNew", "Top Score 1"}, ""},
                      KeysCase{"TrailingSlash", "/UsersNew/.json", {"UsersNew"}, ""},
                      KeysCase{"Utf8", "/N/%C3%A9t%C3%A9.json", {"N", "\xc3\xa9t\xc3\xa9"}, ""},
                      KeysCase{"Depth32", Deep(32), std::vector<std::string>(32, "k"), ""},
                      KeysCase{"NoSuffix", "/UsersNew", {}, "bad_request"},
                      KeysCase{"Dot", "/a.b.json", {}, "invalid_key"},
                      KeysCase{"EscapedSlash", "/a%2Fb.json", {}, "invalid_key"},
                      KeysCase{"EscapedDot", "/a%2Eb.json", {}, "invalid_key"},
                      KeysCase{"Dollar", "/$x.json", {}, "invalid_key"},
                      KeysCase{"ControlByte", "/a%01.json", {}, "invalid_key"},
                      KeysCase{"OverlongSlash", "/UsersNew/devB/%C0%AF.json", {}, "invalid_key"},
                      KeysCase{"LoneSurrogate", "/a%ED%A0%80.json", {}, "invalid_key"},
                      KeysCase{"CutShortUtf8", "/a%C3.json", {}, "invalid_key"},
                      KeysCase{"EmptyInside", "/a//b.json", {}, "invalid_key"},
                      KeysCase{"BrokenEscape", "/a%2.json", {}, "bad_request"},
                      KeysCase{"BadHex", "/a%zz.json", {}, "bad_request"},
                      KeysCase{"Depth33", Deep(33), {}, "too_deep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestTarget, SplitsPathAndDecodesQuery) {
  Refusal why;
  auto t = ParseTarget("/db/x.json?orderBy=%22Score%22&limitToLast=10&a+b=c%20d", why);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path, "/db/x.json");
  ASSERT_EQ(t->query.size(), 3u);
  EXPECT_EQ(t->query[0], (std::pair<std::string, std::string>{"orderBy", "\"Score\""}));
  EXPECT_EQ(t->query[2], (std::pair<std::string, std::string>{"a b", "c d"}));
  for (const char* bad : {"", "*", "http://x/db/.json", "/a b", "/x#frag", "/x?q=%g1"}) {
    EXPECT_FALSE(ParseTarget(bad, why)) << bad;
    EXPECT_EQ(why.kind, "bad_request");
  }
}

struct QueryCase {
  const char* name;
  QueryPairs query;
  const char* kind;  // "" when accepted
  StoreQuery::Order order;
  StoreQuery::Limit limit;
  size_t count;
};

class DbQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(DbQueryTest, ReadsOrRefuses) {
  const QueryCase& c = GetParam();
  Refusal why;
  bool has = false;
  auto q = DbQuery(c.query, has, why);
  if (std::string(c.kind).empty()) {
    ASSERT_TRUE(q) << why.message;
    EXPECT_EQ(q->order, c.order);
    EXPECT_EQ(q->limit, c.limit);
    EXPECT_EQ(q->count, c.count);
    EXPECT_EQ(has, !c.query.empty());
  } else {
    EXPECT_FALSE(q);
    EXPECT_EQ(why.kind, c.kind);
  }
}

using O = StoreQuery::Order;
using L = StoreQuery::Limit;
INSTANTIATE_TEST_SUITE_P(
    Queries, DbQueryTest,
    ::testing::Values(
        QueryCase{"None", {}, "", O::Key, L::None, 0},
        QueryCase{"ByChildLast", {{"orderBy", "\"Score\""}, {"limitToLast", "10"}}, "", O::Child, L::Last, 10},
        QueryCase{"ByKeyFirst", {{"orderBy", "\"$key\""}, {"limitToFirst", "10000"}}, "", O::Key, L::First, 10000},
        QueryCase{"Unquoted", {{"orderBy", "Score"}}, "bad_request", O::Key, L::None, 0},
        QueryCase{"ChildWithSlash", {{"orderBy", "\"a/b\""}}, "invalid_key", O::Key, L::None, 0},
        QueryCase{"HugeLimit", {{"limitToLast", "10001"}}, "bad_request", O::Key, L::None, 0},
        QueryCase{"EnormousLimit", {{"limitToLast", "99999999999999999999"}}, "bad_request", O::Key, L::None, 0},
        QueryCase{"ZeroLimit", {{"limitToFirst", "0"}}, "bad_request", O::Key, L::None, 0},
        QueryCase{"NegativeLimit", {{"limitToFirst", "-1"}}, "bad_request", O::Key, L::None, 0},
        QueryCase{"BothLimits", {{"limitToFirst", "1"}, {"limitToLast", "1"}}, "bad_request", O::Key, L::None, 0},
        QueryCase{"Unknown", {{"print", "pretty"}}, "bad_request", O::Key, L::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestTarget, FilePathsAreKeys) {
  Refusal why;
  auto keys = FileKeys("/UsersNew/abc-1", why);
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector<std::string>{"UsersNew", "abc-1"}));
  for (const char* bad : {"", "/", "/UsersNew/..", "/../x", "/a//b", "/a/", "/a%2F..", "/a%2e%2e"}) {
    EXPECT_FALSE(FileKeys(bad, why)) << bad;
    EXPECT_EQ(why.kind, "invalid_key") << bad;
  }
  size_t max = 0;
  EXPECT_TRUE(FileMax({{"max", "100"}}, 262144, max, why));
  EXPECT_EQ(max, 100u);
  EXPECT_TRUE(FileMax({{"max", "999999"}}, 262144, max, why));
  EXPECT_EQ(max, 262144u);
  EXPECT_FALSE(FileMax({{"max", "x"}}, 262144, max, why));
}

TEST(RequestTarget, ContentPathsAreNamesAndDigitsOnly) {
  auto p = ParseContentPath("/Anime/Original/12.jpg");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->category, "Anime");
  EXPECT_EQ(p->type, "Original");
  EXPECT_EQ(p->index, "12");
  for (const char* bad : {"/../Original/1.jpg", "/Anime/%2E%2E/1.jpg", "/Anime/Original/x.jpg", "/Anime/Original/1.png",
                          "/Anime/1.jpg", "/A/B/C/1.jpg", "/Anime/Orig inal/1.jpg", "/Anime/Original/.jpg"})
    EXPECT_FALSE(ParseContentPath(bad)) << bad;
}

TEST(RequestTarget, NestingSkipsStringsAndStopsAtTheLimit) {
  EXPECT_EQ(JsonNesting("{\"a\":[1,{\"b\":2}]}", 64), 3u);
  EXPECT_EQ(JsonNesting("\"[[[[\"", 64), 0u);
  EXPECT_EQ(JsonNesting("[\"\\\"[[\"]", 64), 1u);
  EXPECT_EQ(JsonNesting(std::string(1000000, '['), 64), 65u);
}

}  // namespace
