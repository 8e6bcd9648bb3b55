// A player's place on the week's board: GET /board/around/{device}.
#include "server_fixture.h"

#include "gameplay/level_templates.h"
#include "platform/core/engine.h"
#include "platform/resources/resources.h"

namespace {

server::ServerClock::TimePoint At(const std::string& iso) {
  Clock::TimePoint t;
  EXPECT_TRUE(Clock::ParseIso8601(iso, t)) << iso;
  return t;
}

json Win(const std::string& category, int level) {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  const LevelTemplate* t = LevelTemplates::Find(category, level);
  json spots = json::array();
  for (size_t i = 0; t && i < t->differences.size(); ++i) spots.push_back(i);
  return json{{"category", category}, {"level", level}, {"seconds", 40}, {"wrong", 0}, {"spots", spots}, {"resumed", 0}};
}

json Player(const std::string& name, int score) {
  return json{{"Name", name},           {"Email", name + "@example.com"}, {"BackUpEmail", name + "@backup.example"},
              {"Country", "Finland"},   {"AvatarIndex", 3},               {"Score", score},
              {"Secretish", "private"}};
}

class Board : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    settings_.Set("wins.templates", std::string(TWINPIX_ASSET_DIR) + "/levels");
    settings_.Set("clock.now", "2027-01-05T10:00:00Z");  // a Tuesday
    Boot();
  }
  // rank, then each shown player as "rank name score"
  static std::vector<std::string> Rows(const json& answer) {
    std::vector<std::string> out;
    for (const auto& p : answer["around"])
      out.push_back(std::to_string(p["rank"].get<int>()) + " " + p.value("Name", "") + " " +
                    std::to_string(p.value("Score", 0)) + (p.value("you", false) ? " *" : ""));
    return out;
  }
};

TEST_F(Board, AroundAnswersThePlaceAndNeighboursInTheTopListsOrder) {
  // Seven scoring players, three tied on 7 (in key order b, c, d), one with 0, one with a text.
  json users = json::object();
  users["a-top"] = Player("Ann", 9);
  users["d-tie"] = Player("Dot", 7);
  users["b-tie"] = Player("Bo", 7);
  users["c-tie"] = Player("Cy", 7);
  users["e-mid"] = Player("Eve", 5);
  users["f-low"] = Player("Fay", 3);
  users["g-last"] = Player("Gus", 1);
  users["h-zero"] = Player("Hal", 0);
  ASSERT_EQ(Operator().Put("/db/UsersNew.json", users.dump()).status, 200);
  Caller asker = Device("h-zero");

  struct Case {
    const char* what;
    const char* device;
    int rank;  // 0: no place
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"the top player", "a-top", 1, {"1 Ann 9 *", "2 Bo 7", "3 Cy 7"}},
      {"the first of a tie", "b-tie", 2, {"1 Ann 9", "2 Bo 7 *", "3 Cy 7", "4 Dot 7"}},
      {"inside a tie", "c-tie", 3, {"1 Ann 9", "2 Bo 7", "3 Cy 7 *", "4 Dot 7", "5 Eve 5"}},
      {"the middle", "e-mid", 5, {"3 Cy 7", "4 Dot 7", "5 Eve 5 *", "6 Fay 3", "7 Gus 1"}},
      {"the last player", "g-last", 7, {"5 Eve 5", "6 Fay 3", "7 Gus 1 *"}},
      {"a score of 0", "h-zero", 0, {}},
      {"no record at all", "nobody", 0, {}},
      {"a key with a blank", "Top%20Score%201", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer a = asker.Get(std::string("/board/around/") + c.device);
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(a.body["players"], 7);
    if (c.rank) EXPECT_EQ(a.body["rank"], c.rank);
    else EXPECT_TRUE(a.body["rank"].is_null()) << a.raw;
    EXPECT_EQ(Rows(a.body), c.rows);
    // Only what the board shows: no other device's id, no address, no other field.
    for (const auto& [k, v] : users.items())
      if (k != c.device) EXPECT_EQ(a.raw.find(k), std::string::npos) << a.raw;
    EXPECT_EQ(a.raw.find('@'), std::string::npos) << a.raw;
    EXPECT_EQ(a.raw.find("private"), std::string::npos) << a.raw;
  }
  Answer shown = asker.Get("/board/around/e-mid");
  EXPECT_EQ(shown.body["around"][2], json::parse(R"({"rank":5,"Name":"Eve","Country":"Finland","AvatarIndex":3,"Score":5,"you":true})"));
  EXPECT_EQ(Operator().Get("/board/around/a-top").body["rank"], 1);

  struct Refused {
    const char* what;
    const char* path;
    int status;
    const char* kind;
  };
  const Refused refused[] = {
      {"no device", "/board/around/", 400, "invalid_key"},
      {"two keys", "/board/around/a-top/Score", 400, "invalid_key"},
      {"an encoded slash", "/board/around/a%2Fb", 400, "invalid_key"},
      {"a dot", "/board/around/a.b", 400, "invalid_key"},
      {"invalid UTF-8", "/board/around/%C0%AF", 400, "invalid_key"},
      {"a broken escape", "/board/around/a%zz", 400, "bad_request"},
      {"a query", "/board/around/a-top?limit=3", 400, "bad_request"},
      {"another route", "/board/top", 404, "not_found"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    Answer a = asker.Get(r.path);
    EXPECT_EQ(a.status, r.status) << a.raw;
    EXPECT_EQ(a.kind(), r.kind) << a.raw;
  }
  EXPECT_EQ(Anyone().Get("/board/around/a-top").status, 401);
  EXPECT_EQ(asker.Post("/board/around/a-top", "{}").status, 405);
}

TEST_F(Board, PlacesStayRightThroughWinsVoidsRevocationTheResetAndARestore) {
  json users = json::object();
  for (int i = 0; i < 30; ++i) users["p" + std::to_string(100 + i)] = Player("P" + std::to_string(i), 1 + i % 4);
  ASSERT_EQ(Operator().Put("/db/UsersNew.json", users.dump()).status, 200);
  Caller dev = Device("dev");
  ASSERT_EQ(dev.Put("/db/UsersNew/dev.json", R"({"Name":"Dee","Country":"Chile","AvatarIndex":1})").status, 200);
  EXPECT_TRUE(dev.Get("/board/around/dev").body["rank"].is_null());

  // Five wins: score 5, above everyone (the others have 1 to 4).
  auto now = At("2027-01-05T10:00:00Z");
  for (int level = 0; level < 5; ++level) {
    now += std::chrono::minutes(2);
    api_->clock().Set(now);
    ASSERT_EQ(dev.Post("/wins", Win("Anime", level).dump()).status, 200);
  }
  json a = dev.Get("/board/around/dev").body;
  EXPECT_EQ(a["rank"], 1);
  EXPECT_EQ(a["players"], 31);
  EXPECT_EQ(Rows(a).front(), "1 Dee 5 *");

  // Revoked, it is blocked but keeps its place; voided, it leaves the board.
  ASSERT_EQ(Operator().Delete("/devices/p101").status, 200);
  EXPECT_EQ(dev.Get("/board/around/p101").body["rank"], 16);  // the first 2: after Dee, seven 4s and seven 3s
  ASSERT_EQ(Operator().Post("/wins/dev/void", "").status, 200);
  a = Operator().Get("/board/around/dev").body;
  EXPECT_TRUE(a["rank"].is_null());
  EXPECT_EQ(a["players"], 30);
  EXPECT_EQ(Operator().Get("/board/around/p103").body["rank"], 1);  // the first of the fours

  // A backup taken now, restored after the reset, brings this board back.
  httplib::Client op("127.0.0.1", Port());
  auto backup = op.Get("/backup", {{"Authorization", "Bearer " + token_}});
  ASSERT_TRUE(backup && backup->status == 200);

  // The Monday reset: every score 0, then the seed entries, which are on the board.
  api_->clock().Set(At("2027-01-11T09:00:00Z"));
  ASSERT_EQ(Operator().Post("/weekly/run", "").status, 200);
  a = Operator().Get("/board/around/p103").body;
  EXPECT_TRUE(a["rank"].is_null());
  EXPECT_EQ(a["players"], 16);
  a = Operator().Get("/board/around/Top%20Score%201").body;
  EXPECT_EQ(a["rank"], 1);
  EXPECT_EQ(Rows(a).front(), "1 Brivo 45 *");

  auto restored = op.Put("/backup", {{"Authorization", "Bearer " + token_}}, backup->body, "application/octet-stream");
  ASSERT_TRUE(restored && restored->status == 200) << (restored ? restored->body : "");
  a = Operator().Get("/board/around/p103").body;
  EXPECT_EQ(a["rank"], 1);
  EXPECT_EQ(a["players"], 30);
}

}  // namespace
