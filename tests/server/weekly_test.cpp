// The weekly reset run by the server on its own clock: the first request of a new week archives the
// ten best, sets every score to 0 and writes the seed entries, with no device claiming anything;
// devices are refused every write of it.
#include "server_fixture.h"

#include <set>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

constexpr const char* kMonday = "2026-12-21";

server::ServerClock::TimePoint At(const std::string& iso) {
  Clock::TimePoint t;
  EXPECT_TRUE(Clock::ParseIso8601(iso, t)) << iso;
  return t;
}

// Players with scores 0..n-1; of the best two, the first has only its score, the second no name.
json Players(int n) {
  json players = json::object();
  for (int i = 0; i < n; ++i)
    players[std::string("player") + std::to_string(i)] = {{"Name", std::string("P") + std::to_string(i)},
                                                          {"Score", i},
                                                          {"AvatarIndex", i % 8},
                                                          {"Email", std::string("p") + std::to_string(i) + "@example.com"},
                                                          {"Country", "Chile"}};
  if (n >= 2) {
    players["player" + std::to_string(n - 2)] = {{"Score", n - 2}};
    players["player" + std::to_string(n - 1)].erase("Name");
  }
  return players;
}

class Weekly : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    settings_.Set("clock.now", "2026-12-18T08:00:00Z");  // the Friday before
    settings_.Set("server.threads", "8");
    Boot();
  }
  // Last week's board, then the clock moved to `now`.
  void BoardThen(int players, const std::string& now) {
    ASSERT_EQ(Operator().Put("/db/UsersNew.json", Players(players).dump()).status, 200);
    api_->clock().Set(At(now));
  }
};

TEST_F(Weekly, TheFirstRequestOfTheWeekRunsTheWholeReset) {
  LogCapture log;
  BoardThen(14, std::string(kMonday) + "T00:00:05Z");
  EXPECT_EQ(Device("dev-a").Get("/db/LastResetDate.json").body, kMonday);
  const json tree = Tree();
  // The ten best whatever else they hold (an empty name shown as such), each under its record's
  // key, with no address.
  ASSERT_TRUE(tree["WinnersNew"].is_object());
  EXPECT_EQ(tree["WinnersNew"].size(), 10u);
  for (int i = 4; i < 14; ++i) {
    const json& w = tree["WinnersNew"]["player" + std::to_string(i)];
    EXPECT_EQ(w["Score"], i);
    EXPECT_EQ(w["Name"], i >= 12 ? "" : "P" + std::to_string(i));
    EXPECT_EQ(w["Email"], "");
  }
  EXPECT_EQ(tree["WinnersNew"]["player12"]["AvatarIndex"], 0);
  // Every player kept, with a score of 0; the seed entries beside them.
  for (int i = 0; i < 14; ++i) {
    const json& p = tree["UsersNew"]["player" + std::to_string(i)];
    EXPECT_EQ(p["Score"], 0) << i;
    if (i != 12) EXPECT_EQ(p["Email"], "p" + std::to_string(i) + "@example.com");
    if (i != 12) EXPECT_EQ(p["Country"], "Chile");
  }
  EXPECT_EQ(tree["UsersNew"].size(), 14u + 16u);
  EXPECT_EQ(tree["UsersNew"]["Top Score 1"], json::parse(R"({"Score":45,"Name":"Brivo","AvatarIndex":5,"Email":" "})"));
  EXPECT_TRUE(tree["UsersNew"].contains("Score 16"));
  EXPECT_EQ(tree["ResetScore"]["IsReset"], true);
  EXPECT_EQ(tree["ResetScore"]["Monday"], kMonday);
  EXPECT_EQ(tree["ResetScore"]["Stage"], "done");
  EXPECT_EQ(tree["ResetScore"]["By"], "server");
  // The addresses for the prizes: the operator's alone.
  const json winners = Operator().Get("/winners").body;
  EXPECT_EQ(winners[kMonday]["player13"]["Email"], "p13@example.com");
  EXPECT_EQ(Device("dev-a").Get("/winners").kind(), "forbidden");
  EXPECT_TRUE(log.Contains("weekly reset of 2026-12-21: archived 10 winners"));
  EXPECT_TRUE(log.Contains("weekly reset of 2026-12-21: winner player12 has no name"));
  EXPECT_TRUE(log.Contains("weekly reset of 2026-12-21: winner player13 has no name"));
  EXPECT_TRUE(log.Contains("weekly reset of 2026-12-21: 13 scores set to 0"));  // player0 had 0 already
  EXPECT_TRUE(log.Contains("weekly reset of 2026-12-21: seed entries written; done"));
  // The same week again: nothing more.
  api_->clock().Set(At(std::string(kMonday) + "T18:00:00Z"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(Operator().Post("/weekly/run", "").status, 200);
  EXPECT_EQ(Tree()["WinnersNew"], tree["WinnersNew"]);
  EXPECT_EQ(Tree()["UsersNew"]["Top Score 1"], tree["UsersNew"]["Top Score 1"]);
}

TEST_F(Weekly, NoResetOnAnyOtherDayAndAMissedWeekStillResets) {
  BoardThen(12, "2026-12-20T23:59:00Z");  // Sunday
  ASSERT_EQ(Operator().Post("/weekly/run", "").status, 200);
  EXPECT_FALSE(Tree().contains("WinnersNew"));
  EXPECT_EQ(Tree()["UsersNew"]["player11"]["Score"], 11);
  // Nobody came on Monday: the Tuesday's first request resets the week all the same, dated Monday.
  api_->clock().Set(At("2026-12-22T10:00:00Z"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(Operator().Post("/weekly/run", "").status, 200);
  EXPECT_EQ(Tree()["WinnersNew"].size(), 10u);
  EXPECT_EQ(Tree()["LastResetDate"], kMonday);
  EXPECT_EQ(Tree()["UsersNew"]["player11"]["Score"], 0);
}

TEST_F(Weekly, AStageLeftUnfinishedIsFinishedWithoutTouchingTheArchive) {
  BoardThen(12, "2026-12-20T12:00:00Z");
  // As a server killed after the archive leaves it: winners written, scores not yet cleared.
  const json winners = json::parse(R"({"player11":{"Score":11,"Name":"P11","AvatarIndex":3,"Email":""}})");
  ASSERT_EQ(Operator().Put("/db/WinnersNew.json", winners.dump()).status, 200);
  ASSERT_EQ(Operator().Put("/db/LastResetDate.json", json(kMonday).dump()).status, 200);
  ASSERT_EQ(Operator().Put("/db/ResetScore.json",
                           json{{"IsReset", true}, {"Monday", kMonday}, {"Stage", "clear"}, {"By", "server"}, {"At", 1}}.dump())
                .status,
            200);
  api_->clock().Set(At("2026-12-23T09:00:00Z"));  // the Wednesday
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(Operator().Post("/weekly/run", "").status, 200);
  const json tree = Tree();
  EXPECT_EQ(tree["WinnersNew"], winners);
  EXPECT_EQ(tree["LastResetDate"], kMonday);  // the week's Monday, not the day it finished
  EXPECT_EQ(tree["ResetScore"]["Stage"], "done");
  EXPECT_EQ(tree["UsersNew"]["player11"]["Score"], 0);
  EXPECT_TRUE(tree["UsersNew"].contains("Top Score 3"));
}

TEST_F(Weekly, AStageTheServerDoesNotKnowIsLoggedAndTheResetRunAgain) {
  BoardThen(12, "2026-12-20T12:00:00Z");
  ASSERT_EQ(Operator().Put("/db/ResetScore.json", json{{"IsReset", true}, {"Monday", kMonday}, {"Stage", "sorting"}}.dump()).status, 200);
  LogCapture log;
  api_->clock().Set(At(std::string(kMonday) + "T09:00:00Z"));
  ASSERT_EQ(Operator().Post("/weekly/run", "").status, 200);
  EXPECT_TRUE(log.Has(LogLevel::Error, "weekly reset of 2026-12-21: unknown stage sorting; starting again")) << log.Count("");
  EXPECT_EQ(Tree()["WinnersNew"].size(), 10u);
  EXPECT_EQ(Tree()["ResetScore"]["Stage"], "done");
}

TEST_F(Weekly, TwoInstancesOnOneStoreResetOnce) {
  BoardThen(14, "2026-12-20T12:00:00Z");
  const std::string url = settings_.String("server.db");
  server::Api api2(settings_, [url] { return OpenServerStore(url); }, token_);
  server::HttpServer::Options o;
  o.listen = "127.0.0.1:0";
  o.threads = 4;
  server::HttpServer http2(api2, o);
  http2.Start();
  Device("dev-a");
  Device("dev-b");
  api_->clock().Set(At(std::string(kMonday) + "T00:00:01Z"));
  api2.clock().Set(At(std::string(kMonday) + "T00:00:01Z"));
  Caller a = Device("dev-a");
  Caller b(http2.port(), {{"X-Twinpix-Device", "dev-b"}, {"Authorization", "Device " + secrets_["dev-b"]}});
  std::vector<std::thread> games;
  for (int i = 0; i < 8; ++i)
    games.emplace_back([&, i] { EXPECT_EQ((i % 2 ? a : b).Get("/db/UsersNew.json?orderBy=%22Score%22&limitToLast=3").status, 200); });
  for (auto& t : games) t.join();
  const json tree = Tree();
  std::multiset<int> scores;
  for (const auto& [k, w] : tree["WinnersNew"].items()) scores.insert(w["Score"].get<int>());
  EXPECT_EQ(scores, (std::multiset<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));  // last week's, not the seeds
  EXPECT_EQ(tree["ResetScore"]["Stage"], "done");
  EXPECT_EQ(tree["UsersNew"]["player13"]["Score"], 0);
}

TEST_F(Weekly, DevicesAreRefusedEveryPartOfTheReset) {
  BoardThen(3, std::string(kMonday) + "T08:00:00Z");
  Caller a = Device("dev-a");
  const json before = Tree();
  const int64_t nowMs = a.Get("/api/timezone/utc").body["unixtime"].get<int64_t>() * 1000;
  struct Case {
    const char* what;
    const char* method;
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"a claim", "PUT", "/db/ResetScore.json",
       json{{"IsReset", true}, {"Monday", kMonday}, {"By", "dev-a"}, {"At", nowMs}, {"Stage", "archive"}}.dump()},
      {"a fake winner", "POST", "/db/WinnersNew.json", R"({"Name":"me","Score":1000,"AvatarIndex":1,"Email":""})"},
      {"a winner removed", "DELETE", "/db/WinnersNew/player2.json", ""},
      {"a rival removed", "DELETE", "/db/UsersNew/player2.json", ""},
      {"a seed rewritten", "PUT", "/db/UsersNew/Top%20Score%201.json", R"({"Score":1})"},
      {"the date moved", "PUT", "/db/LastResetDate.json", R"("2026-12-28")"},
      {"the stage moved back", "PUT", "/db/ResetScore/Stage.json", R"("archive")"},
      {"the flag", "PUT", "/db/ResetScore/IsReset.json", "false"},
  };
  for (const Case& c : cases) {
    const std::string m = c.method;
    Answer r = m == "PUT" ? a.Put(c.path, c.body) : m == "POST" ? a.Post(c.path, c.body) : a.Delete(c.path);
    EXPECT_EQ(r.status, 403) << c.what << ": " << r.raw;
  }
  EXPECT_EQ(Tree(), before);
}

}  // namespace
