// The weekly reset through the server, with HTTP calls that play the game's part: the claim is a
// conditional PUT on ResetScore, then archive, clear and seed, each stage recorded so that a reset
// cut short is finished from where it stopped.
#include "server_fixture.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace {

constexpr const char* kMonday = "2026-12-21";

std::string Q(const std::string& key) {  // a key in a path
  std::string out;
  for (char c : key) out += c == ' ' ? std::string("%20") : std::string(1, c);
  return out;
}

// One game's weekly check, as far as the server sees it.
class GameCheck {
 public:
  GameCheck(Caller& c, std::string device) : c_(c), device_(std::move(device)) {}

  int64_t ServerMs() { return c_.Get("/api/timezone/utc").body["unixtime"].get<int64_t>() * 1000; }

  // Claims this Monday's reset (or takes up an unfinished one): the stage to go on from, or ""
  // when there is nothing to do.
  std::string Claim() {
    for (int attempt = 0; attempt < 25; ++attempt) {
      Answer read = c_.Get("/db/ResetScore.json");
      json v = read.body;
      const std::string stage = v.value("Stage", "");
      const bool mine = v.value("By", "") == device_;
      json next = v;
      if (v["IsReset"] == true && v.value("Monday", "") == kMonday) {
        if (stage.empty() || stage == "done" || !mine) return "";
      } else {
        next["Monday"] = kMonday;
        next["Stage"] = "archive";
      }
      next["IsReset"] = true;
      next["By"] = device_;
      next["At"] = ServerMs();
      Answer put = c_.Put("/db/ResetScore.json", next.dump(), read.etag);
      if (put.status == 200) return next["Stage"];
      if (put.status != 412) {
        ADD_FAILURE() << put.raw;
        return "";
      }
    }
    return "";
  }

  bool Archive() {
    const json winners = c_.Get("/db/WinnersNew.json").body;
    for (const auto& [k, v] : winners.items())
      if (c_.Delete("/db/WinnersNew/" + k + ".json").status != 200) return false;
    Answer top = c_.Get("/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10");
    for (const auto& pair : top.body) {
      const json& p = pair[1];
      json w{{"Score", p.value("Score", 0)}, {"Name", p.value("Name", "")}, {"AvatarIndex", p.value("AvatarIndex", 0)},
             {"Email", p.value("Email", "")}};
      if (c_.Post("/db/WinnersNew.json", w.dump()).status != 200) return false;
    }
    return c_.Put("/db/LastResetDate.json", json(kMonday).dump()).status == 200 &&
           c_.Put("/db/ResetScore/Stage.json", R"("clear")").status == 200;
  }

  // Removes the players one by one; `removed` counts them for a test that stops the server midway.
  bool Clear(std::atomic<int>* removed = nullptr) {
    Answer all = c_.Get("/db/UsersNew.json?orderBy=%22%24key%22");
    for (const auto& pair : all.body) {
      if (c_.Delete("/db/UsersNew/" + Q(pair[0].get<std::string>()) + ".json").status != 200) return false;
      if (removed) ++*removed;
    }
    return c_.Put("/db/ResetScore/Stage.json", R"("seed")").status == 200;
  }

  bool Seed() {
    const char* names[] = {"Brivo", "Orlina", "Tamsk"};
    for (int i = 0; i < 3; ++i) {
      json s{{"Score", 45 - 9 * i}, {"Name", names[i]}, {"AvatarIndex", 5}, {"Email", " "}};
      if (c_.Put("/db/UsersNew/" + Q("Top Score " + std::to_string(i + 1)) + ".json", s.dump()).status != 200) return false;
    }
    for (int i = 4; i <= 16; ++i) {
      json s{{"Score", 3 + i % 17}, {"Name", "User"}, {"AvatarIndex", i - 3}, {"Email", " "}};
      if (c_.Put("/db/UsersNew/" + Q("Score " + std::to_string(i)) + ".json", s.dump()).status != 200) return false;
    }
    return c_.Put("/db/ResetScore/Stage.json", R"("done")").status == 200;
  }

  // The whole check from the stage reached: true when this game did (or finished) the reset.
  bool Run(std::atomic<int>* removed = nullptr) {
    std::string stage = Claim();
    if (stage.empty()) return false;
    if (stage == "archive" && !Archive()) return false;
    if ((stage == "archive" || stage == "clear") && !Clear(removed)) return false;
    return Seed();
  }

 private:
  Caller& c_;
  std::string device_;
};

json Players(int n) {
  json players = json::object();
  for (int i = 0; i < n; ++i)
    players[std::string("player") + std::to_string(i)] = {{"Name", std::string("P") + std::to_string(i)},
                                                          {"Score", i},
                                                          {"AvatarIndex", i % 8},
                                                          {"Email", std::string("p") + std::to_string(i) + "@example.com"},
                                                          {"Country", "Chile"}};
  return players;
}

void ExpectOneCleanReset(const json& tree, int players) {
  ASSERT_TRUE(tree["WinnersNew"].is_object());
  EXPECT_EQ(tree["WinnersNew"].size(), 10u);
  std::multiset<int> scores;
  for (const auto& [k, w] : tree["WinnersNew"].items()) scores.insert(w["Score"].get<int>());
  std::multiset<int> want;
  for (int i = players - 10; i < players; ++i) want.insert(i);
  EXPECT_EQ(scores, want);  // the ten best, each once
  ASSERT_TRUE(tree["UsersNew"].is_object());
  EXPECT_EQ(tree["UsersNew"].size(), 16u);  // the seeds alone
  EXPECT_TRUE(tree["UsersNew"].contains("Top Score 1"));
  EXPECT_EQ(tree["ResetScore"]["Stage"], "done");
  EXPECT_EQ(tree["ResetScore"]["Monday"], kMonday);
  EXPECT_EQ(tree["LastResetDate"], kMonday);
}

class Weekly : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    settings_.Set("clock.now", std::string(kMonday) + "T08:00:00Z");
    settings_.Set("server.threads", "8");
    Boot();
  }
  void NewWeek(int players) {
    ASSERT_EQ(Operator().Put("/db/UsersNew.json", Players(players).dump()).status, 200);
    ASSERT_EQ(Operator().Put("/db/ResetScore.json", R"({"IsReset":false})").status, 200);
    ASSERT_EQ(Operator().Put("/db/LastResetDate.json", R"("2026-12-14")").status, 200);
    ASSERT_EQ(Operator().Delete("/db/WinnersNew.json").status, 200);
  }
};

TEST_F(Weekly, TwoDevicesRacingTheSameMondayGiveOneClaim) {
  for (int round = 0; round < 10; ++round) {
    NewWeek(3);
    Caller a = Device("dev-a"), b = Device("dev-b");
    GameCheck ga(a, "dev-a"), gb(b, "dev-b");
    std::string sa, sb;
    std::thread ta([&] { sa = ga.Claim(); });
    std::thread tb([&] { sb = gb.Claim(); });
    ta.join();
    tb.join();
    EXPECT_EQ((sa == "archive") + (sb == "archive"), 1) << "round " << round << ": " << sa << " / " << sb;
    EXPECT_TRUE(sa.empty() || sb.empty());
    const json rs = Tree()["ResetScore"];
    EXPECT_EQ(rs["By"], sa.empty() ? "dev-b" : "dev-a");
  }
}

TEST_F(Weekly, TwoInstancesOnOneStoreGiveOneClaim) {
  // A second server on the same store, as behind a load balancer.
  const std::string url = settings_.String("server.db");
  server::Api api2(settings_, [url] { return OpenServerStore(url); }, token_);
  server::HttpServer::Options o;
  o.listen = "127.0.0.1:0";
  o.threads = 4;
  server::HttpServer http2(api2, o);
  http2.Start();
  for (int round = 0; round < 5; ++round) {
    NewWeek(3);
    Caller a = Device("dev-a");
    Device("dev-b");
    Caller b(http2.port(), {{"X-Twinpix-Device", "dev-b"}, {"Authorization", "Device " + secrets_["dev-b"]}});
    GameCheck ga(a, "dev-a"), gb(b, "dev-b");
    std::string sa, sb;
    std::thread ta([&] { sa = ga.Claim(); });
    std::thread tb([&] { sb = gb.Claim(); });
    ta.join();
    tb.join();
    EXPECT_EQ((sa == "archive") + (sb == "archive"), 1) << "round " << round;
  }
  // What one instance wrote, the other serves, with the same ETag.
  Caller a = Device("dev-a");
  Caller b(http2.port(), {{"X-Twinpix-Device", "dev-a"}, {"Authorization", "Device " + secrets_["dev-a"]}});
  ASSERT_EQ(a.Put("/db/UsersNew/dev-a/Score.json", "5").status, 200);
  EXPECT_EQ(b.Get("/db/UsersNew/dev-a/Score.json").etag, a.Get("/db/UsersNew/dev-a/Score.json").etag);
  EXPECT_EQ(b.Put("/db/UsersNew/dev-a/Score.json", "6", a.Get("/db/UsersNew/dev-a/Score.json").etag).status, 200);
  EXPECT_EQ(a.Get("/db/UsersNew/dev-a/Score.json").body, 6);
}

TEST_F(Weekly, TheClaimHolderAloneRunsTheResetOnce) {
  NewWeek(14);
  Caller a = Device("dev-a"), b = Device("dev-b");
  GameCheck ga(a, "dev-a"), gb(b, "dev-b");
  ASSERT_EQ(ga.Claim(), "archive");
  // The other device is refused every write of the reset while it runs.
  EXPECT_EQ(b.Delete("/db/UsersNew/player3.json").kind(), "forbidden");
  EXPECT_EQ(b.Post("/db/WinnersNew.json", R"({"Score":1})").kind(), "forbidden");
  EXPECT_EQ(b.Put("/db/ResetScore/Stage.json", R"("done")").kind(), "forbidden");
  Answer steal = b.Put("/db/ResetScore.json",
                       json{{"IsReset", true}, {"Monday", kMonday}, {"By", "dev-b"}, {"At", gb.ServerMs()}, {"Stage", "archive"}}.dump());
  EXPECT_EQ(steal.kind(), "forbidden");
  // Even the holder writes only what the reset writes.
  EXPECT_EQ(a.Put("/db/LastResetDate.json", R"("2027-01-04")").kind(), "forbidden");
  EXPECT_EQ(a.Put("/db/UsersNew/player3/Score.json", "1000").kind(), "forbidden");
  EXPECT_EQ(a.Put("/db/Blocked/dev-b.json", "true").kind(), "forbidden");
  ASSERT_TRUE(ga.Archive());
  EXPECT_EQ(a.Put("/db/ResetScore/Stage.json", R"("archive")").kind(), "forbidden");  // never back
  ASSERT_TRUE(ga.Clear());
  ASSERT_TRUE(ga.Seed());
  EXPECT_EQ(a.Put("/db/ResetScore/Stage.json", R"("clear")").kind(), "forbidden");
  EXPECT_FALSE(gb.Run());  // the same Monday: nothing left to do
  ExpectOneCleanReset(Tree(), 14);
  // Once done, the holder's power is gone too: players are not cleared again.
  a.Put("/db/UsersNew/dev-a/Score.json", "1");
  EXPECT_EQ(a.Delete("/db/UsersNew/Top%20Score%201.json").kind(), "forbidden");
}

TEST_F(Weekly, ClaimsFollowTheServersCalendar) {
  NewWeek(2);
  Caller a = Device("dev-a");
  GameCheck ga(a, "dev-a");
  const int64_t now = ga.ServerMs();
  struct Case {
    const char* why;
    json value;
  };
  for (const Case& c : {Case{"another Monday", {{"IsReset", true}, {"Monday", "2026-12-28"}, {"By", "dev-a"}, {"At", now}, {"Stage", "archive"}}},
                        Case{"for another device", {{"IsReset", true}, {"Monday", kMonday}, {"By", "dev-b"}, {"At", now}, {"Stage", "archive"}}},
                        Case{"a time far off", {{"IsReset", true}, {"Monday", kMonday}, {"By", "dev-a"}, {"At", now + 86400000}, {"Stage", "archive"}}},
                        Case{"skipping the archive", {{"IsReset", true}, {"Monday", kMonday}, {"By", "dev-a"}, {"At", now}, {"Stage", "done"}}},
                        Case{"with extra keys", {{"IsReset", true}, {"Monday", kMonday}, {"By", "dev-a"}, {"At", now}, {"Stage", "archive"}, {"X", 1}}},
                        Case{"removing it", nullptr}}) {
    EXPECT_EQ(a.Put("/db/ResetScore.json", c.value.dump()).kind(), "forbidden") << c.why;
  }
  EXPECT_EQ(Tree()["ResetScore"], json::parse(R"({"IsReset":false})"));
  // On Monday the flag is not armed again by a device.
  EXPECT_EQ(a.Put("/db/ResetScore/IsReset.json", "false").kind(), "forbidden");
}

TEST_F(Weekly, TheFlagIsArmedOnAnyOtherDay) {
  Shutdown();
  settings_.Set("clock.now", "2026-12-22T08:00:00Z");  // Tuesday
  Boot();
  Operator().Put("/db/ResetScore.json", R"({"IsReset":true,"Monday":"2026-12-21","Stage":"done","By":"x","At":1})");
  Caller a = Device("dev-a");
  EXPECT_EQ(a.Put("/db/ResetScore/IsReset.json", "false").status, 200);
  EXPECT_EQ(a.Put("/db/ResetScore/IsReset.json", "true").kind(), "forbidden");
  // Not a Monday: no new claim.
  Answer read = a.Get("/db/ResetScore.json");
  json claim = read.body;
  claim.update(json{{"IsReset", true}, {"Monday", "2026-12-21"}, {"By", "dev-a"}, {"At", GameCheck(a, "dev-a").ServerMs()}, {"Stage", "archive"}});
  EXPECT_EQ(a.Put("/db/ResetScore.json", claim.dump(), read.etag).kind(), "forbidden");
}

TEST(WeeklyProcess, AServerKilledInTheMiddleOfTheResetFinishesItAfterARestart) {
  const auto dir = TestDir("server");
  const std::vector<std::string> monday = {"--now", std::string(kMonday) + "T08:00:00Z"};
  const int players = 300;
  std::string secretA, secretB;
  {
    ServerProcess server(dir, monday);
    ASSERT_TRUE(server.Start());
    Caller op(server.port(), {{"Authorization", "Bearer " + ReadToken(dir / "operator_token")}});
    ASSERT_EQ(op.Put("/db/UsersNew.json", Players(players).dump()).status, 200);
    ASSERT_EQ(op.Put("/db/LastResetDate.json", R"("2026-12-14")").status, 200);
    RegisterDevice(server.port(), "dev-b", &secretB);
    Caller a = RegisterDevice(server.port(), "dev-a", &secretA);
    GameCheck ga(a, "dev-a");
    ASSERT_EQ(ga.Claim(), "archive");
    ASSERT_TRUE(ga.Archive());
    // The clearing runs while the server is killed under it.
    std::atomic<int> removed{0};
    std::thread clearing([&] { ga.Clear(&removed); });
    while (removed.load() < players / 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.child().Signal(SIGKILL);
    clearing.join();
    EXPECT_EQ(server.child().Wait(20), 128 + SIGKILL);
  }
  ServerProcess server(dir, monday);
  ASSERT_TRUE(server.Start());
  Caller a(server.port(), {{"X-Twinpix-Device", "dev-a"}, {"Authorization", "Device " + secretA}});
  Caller b(server.port(), {{"X-Twinpix-Device", "dev-b"}, {"Authorization", "Device " + secretB}});
  Caller op(server.port(), {{"Authorization", "Bearer " + ReadToken(dir / "operator_token")}});
  json mid = op.Get("/db/.json").body;
  EXPECT_EQ(mid["ResetScore"]["Stage"], "clear");
  EXPECT_GT(mid["UsersNew"].size(), 0u);
  EXPECT_LT(mid["UsersNew"].size(), static_cast<size_t>(players));
  // Another device may not take up a claim its holder has just held.
  GameCheck gb(b, "dev-b");
  EXPECT_FALSE(gb.Run());
  // The holder's next check goes on from the stage it reached.
  GameCheck ga(a, "dev-a");
  EXPECT_TRUE(ga.Run());
  EXPECT_FALSE(GameCheck(b, "dev-b").Run());
  ExpectOneCleanReset(op.Get("/db/.json").body, players);
  server.child().Signal(SIGTERM);
  EXPECT_EQ(server.child().Wait(20), 0);
  RemoveTreeWhenFree(dir);
}

}  // namespace

// A device's request rate does not stall the claim holder's reset: clearing a board bigger than
// the burst takes one request per player.
class WeeklyUnderRate : public Weekly {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    settings_.Set("clock.now", std::string(kMonday) + "T08:00:00Z");
    settings_.Set("limits.rate_per_s", "1");
    settings_.Set("limits.rate_burst", "5");
    Boot();
  }
};

TEST_F(WeeklyUnderRate, TheClaimHolderFinishesABoardBiggerThanTheBurst) {
  NewWeek(30);
  Caller a = Device("dev-a"), b = Device("dev-b");
  GameCheck ga(a, "dev-a");
  EXPECT_TRUE(ga.Run());
  ExpectOneCleanReset(Tree(), 30);
  // Once done, the holder and everyone else are held to the rate again.
  int limited = 0;
  for (int i = 0; i < 10; ++i) limited += (a.Get("/db/LastResetDate.json").status == 429) + (b.Get("/db/LastResetDate.json").status == 429);
  EXPECT_GE(limited, 10);
}
