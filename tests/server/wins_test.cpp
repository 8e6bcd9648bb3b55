// Scores earned on the server: a device reports its wins and the server adds the points, refusing
// the impossible ones; every win, taken or refused, is in the device's log, and the operator can
// void a device's week.
#include "server_fixture.h"

#include "gameplay/level_templates.h"
#include "platform/core/engine.h"
#include "platform/resources/resources.h"
#include "server/wins.h"

namespace {

server::ServerClock::TimePoint At(const std::string& iso) {
  Clock::TimePoint t;
  EXPECT_TRUE(Clock::ParseIso8601(iso, t)) << iso;
  return t;
}

// A win of a level as an honest game reports it: every difference found, in order.
json Win(const std::string& category, int level, double seconds = 40) {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  const LevelTemplate* t = LevelTemplates::Find(category, level);
  json spots = json::array();
  for (size_t i = 0; t && i < t->differences.size(); ++i) spots.push_back(t->differences.size() - 1 - i);
  return json{{"category", category}, {"level", level}, {"seconds", seconds}, {"wrong", 1}, {"spots", spots}, {"resumed", 0}};
}

class Wins : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    settings_.Set("wins.templates", std::string(TWINPIX_ASSET_DIR) + "/levels");
    settings_.Set("wins.per_hour", "3");
    settings_.Set("clock.now", "2027-01-05T10:00:00Z");  // a Tuesday
    Boot();
  }
  // Moves the server's clock on.
  void Later(int seconds) {
    now_ += std::chrono::seconds(seconds);
    api_->clock().Set(now_);
  }
  json Score(const std::string& device) { return Operator().Get("/db/UsersNew/" + device + "/Score.json").body; }
  json LastLogged(const std::string& device) {
    const json log = Operator().Get("/wins/" + device).body["log"];
    return log.empty() ? json() : log.back();
  }
  server::ServerClock::TimePoint now_ = At("2027-01-05T10:00:00Z");
};

TEST_F(Wins, EachWonLevelAddsOnePointOnceAndTheOperatorSeesIt) {
  Caller dev = Device("dev");
  ASSERT_EQ(dev.Put("/db/UsersNew/dev.json", R"({"Name":"Dee","Email":"dee@example.com"})").status, 200);
  api_->clock().Set(now_);
  Answer first = dev.Post("/wins", Win("Anime", 0).dump());
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body, json::parse(R"({"accepted":true,"score":1})"));
  Later(60);
  EXPECT_EQ(dev.Post("/wins", Win("Anime", 1).dump()).body["score"], 2);
  Later(60);
  EXPECT_EQ(dev.Post("/wins", Win("Lifestyle", 0).dump()).body["score"], 3);
  EXPECT_EQ(Score("dev"), 3);
  EXPECT_EQ(Tree()["UsersNew"]["dev"]["Name"], "Dee");
  // A level unlocked with coins is reachable once the server has seen the unlock.
  Later(3600);
  EXPECT_EQ(dev.Post("/wins", Win("Anime", 40).dump()).body["reason"], "not_reached");
  ASSERT_EQ(dev.Post("/unlocks", R"({"category":"Anime","level":40})").status, 200);
  EXPECT_EQ(dev.Post("/wins", Win("Anime", 40).dump()).body["score"], 4);

  const json seen = Operator().Get("/wins/dev").body;
  ASSERT_EQ(seen["log"].size(), 6u) << seen.dump();
  EXPECT_EQ(seen["log"][0]["accepted"], true);
  EXPECT_EQ(seen["log"][0]["level"], 0);
  EXPECT_EQ(seen["log"][0]["week"], "2027-01-04");
  EXPECT_EQ(seen["log"][3]["reason"], "not_reached");
  EXPECT_EQ(seen["log"][4]["unlock"], true);
  EXPECT_EQ(seen["weeks"]["2027-01-04"]["score"], 4);
  EXPECT_EQ(dev.Get("/wins/dev").kind(), "forbidden");

  // The operator voids the week: the score goes, and the week earns nothing more.
  const json voided = Operator().Post("/wins/dev/void", "").body;
  EXPECT_EQ(voided["voided"], 4);
  EXPECT_EQ(Score("dev"), 0);
  Later(60);
  EXPECT_EQ(dev.Post("/wins", Win("Anime", 2).dump()).body["reason"], "week_voided");
  EXPECT_EQ(Score("dev"), 0);
}

struct Refusal {
  const char* what;
  std::vector<json> before;  // wins taken first, a minute apart
  json win;
  const char* reason;
};

TEST_F(Wins, ImpossibleWinsAreRefusedAndLogged) {
  json missing = Win("Anime", 1);
  missing["spots"].erase(0);
  json repeated = Win("Anime", 1);
  repeated["spots"][0] = repeated["spots"][1];
  const Refusal cases[] = {
      {"the same level twice", {Win("Anime", 0)}, Win("Anime", 0), "already_won"},
      {"a level not reached", {Win("Anime", 0)}, Win("Anime", 9), "not_reached"},
      {"another category's progress", {Win("Anime", 0), Win("Anime", 1)}, Win("Lifestyle", 5), "not_reached"},
      {"faster than its differences", {}, Win("Anime", 1, 2), "too_fast"},
      {"more time than since the last win", {Win("Anime", 0, 30)}, Win("Anime", 1, 600), "too_fast"},
      {"a difference missing", {}, missing, "wrong_spots"},
      {"a difference twice", {}, repeated, "wrong_spots"},
      {"a level that does not exist", {}, Win("Anime", 250), "unknown_level"},
      {"a category that does not exist", {}, Win("Cars", 0), "unknown_level"},
      {"too many in an hour", {Win("Anime", 0), Win("Anime", 1), Win("Anime", 2)}, Win("Anime", 3), "too_many"},
  };
  int n = 0;
  for (const Refusal& c : cases) {
    const std::string id = "dev" + std::to_string(n++);
    Caller dev = Device(id);
    Later(3600);
    for (const json& w : c.before) {
      ASSERT_EQ(dev.Post("/wins", w.dump()).status, 200) << c.what;
      Later(60);
    }
    const json scoreBefore = Score(id);
    json win = c.win;
    if (win["category"] == "Cars") win["spots"] = json::array({0, 1, 2, 3, 4});
    Answer a = dev.Post("/wins", win.dump());
    EXPECT_EQ(a.status, 403) << c.what << ": " << a.raw;
    EXPECT_EQ(a.kind(), "win_refused") << c.what;
    EXPECT_EQ(a.body["reason"], c.reason) << c.what << ": " << a.raw;
    EXPECT_EQ(a.body["score"], static_cast<int>(c.before.size())) << c.what;
    EXPECT_EQ(Score(id), scoreBefore) << c.what;
    const json logged = LastLogged(id);
    EXPECT_EQ(logged["accepted"], false) << c.what;
    EXPECT_EQ(logged["reason"], c.reason) << c.what;
    EXPECT_EQ(logged["level"], win["level"]) << c.what;
  }
}

TEST_F(Wins, ABlockedDeviceEarnsNothingAndScoresAreNeverWritten) {
  Caller dev = Device("dev");
  ASSERT_EQ(dev.Post("/wins", Win("Anime", 0).dump()).status, 200);
  ASSERT_EQ(Operator().Put("/db/Blocked/dev.json", "true").status, 200);
  Later(120);
  EXPECT_EQ(dev.Post("/wins", Win("Anime", 1).dump()).body["reason"], "blocked");
  const json before = Tree();
  for (const char* body : {"1000000", "2147483648", "1e308", "-5", R"("a")", R"({"x":1})"})
    EXPECT_EQ(dev.Put("/db/UsersNew/dev/Score.json", body).kind(), "forbidden") << body;
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(Score("dev"), 1);
  // A body that is no win at all is refused before anything is logged.
  const size_t logged = Operator().Get("/wins/dev").body["log"].size();
  for (const char* body : {R"({"category":"Anime"})", R"({"category":"Anime","level":1,"seconds":"9","wrong":0,"spots":[]})",
                           R"([1,2])", R"({"category":"Anime","level":-1,"seconds":9,"wrong":0,"spots":[0]})"})
    EXPECT_EQ(dev.Post("/wins", body).kind(), "bad_request") << body;
  EXPECT_EQ(Operator().Get("/wins/dev").body["log"].size(), logged);
  EXPECT_EQ(Anyone().Post("/wins", Win("Anime", 1).dump()).status, 401);
}

TEST_F(Wins, AWinOnMondayCountsInTheNewWeek) {
  Caller dev = Device("dev");
  ASSERT_EQ(dev.Post("/wins", Win("Anime", 0).dump()).status, 200);
  api_->clock().Set(At("2027-01-11T00:00:30Z"));
  // The reset runs first (this is the week's first request), then the win counts.
  Answer a = dev.Post("/wins", Win("Anime", 1).dump());
  EXPECT_EQ(a.body["score"], 1) << a.raw;
  const json tree = Tree();
  EXPECT_EQ(tree["WinnersNew"]["dev"]["Score"], 1);
  EXPECT_EQ(tree["UsersNew"]["dev"]["Score"], 1);
  EXPECT_EQ(tree["LastResetDate"], "2027-01-11");
}

TEST_F(Wins, TheOperatorReachesADeviceWhoseIdNeedsEncoding) {
  Caller dev = Device("ch\u00e9at er");
  ASSERT_EQ(dev.Post("/wins", Win("Anime", 0).dump()).status, 200);
  const std::string path = "/wins/ch%C3%A9at%20er";
  EXPECT_EQ(Operator().Get(path).body["log"].size(), 1u);
  // A body too large to read names no week: it voids nothing, rather than this week.
  EXPECT_EQ(Operator().Post(path + "/void", R"({"week":"2026-12-28","x":")" + std::string(70000, 'x') + "\"}").status, 413);
  EXPECT_EQ(Operator().Post(path + "/void", "").body["voided"], 1);
  EXPECT_EQ(Score("ch%C3%A9at%20er"), 0);
  EXPECT_EQ(Operator().Get("/wins/a%2Fb").kind(), "invalid_key");
}

TEST_F(Wins, AWinTimedBeforeAResetThatHasRunSinceCarriesNoScoreOver) {
  Caller dev = Device("dev");
  ASSERT_EQ(dev.Post("/wins", Win("Anime", 0).dump()).status, 200);
  api_->clock().Set(At("2027-01-11T00:00:30Z"));
  ASSERT_EQ(Operator().Post("/weekly/run", "").status, 200);
  ASSERT_EQ(Score("dev"), 0);
  // A request whose clock was read on Sunday night, its store work done after the reset.
  server::Wins late(settings_);
  auto store = OpenServerStore(settings_.String("server.db"));
  server::Response r = late.Report(*store, "dev", Win("Anime", 1, 30), At("2027-01-10T23:59:59Z"));
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_EQ(Score("dev"), 0);
  // And one timed in a week whose reset has not run yet.
  r = late.Report(*store, "dev", Win("Anime", 1, 30), At("2027-01-18T00:00:10Z"));
  EXPECT_EQ(r.status, 503) << r.body;
  EXPECT_EQ(Score("dev"), 0);
}

}  // namespace
