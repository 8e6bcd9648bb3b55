// The operator console's server side: its files are public and hardened, every data call needs
// the operator token, the board and a device's page show what the store holds, a photo goes out
// only as the picture type its bytes are, and a winner's paid mark is kept in the store.
#include "server_fixture.h"

#include "platform/core/engine.h"

namespace {

server::ServerClock::TimePoint At(const std::string& iso) {
  Clock::TimePoint t;
  EXPECT_TRUE(Clock::ParseIso8601(iso, t)) << iso;
  return t;
}

class Console : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    settings_.Set("clock.now", "2026-12-30T12:00:00Z");  // a Wednesday; its Monday is 2026-12-28
    Boot();
  }
  httplib::Result Raw(const std::string& method, const std::string& path, const httplib::Headers& h = {},
                      const std::string& body = "") {
    httplib::Client cli("127.0.0.1", Port());
    cli.set_url_encode(false);
    if (method == "GET") return cli.Get(path.c_str(), h);
    if (method == "PUT") return cli.Put(path.c_str(), h, body, "application/json");
    return cli.Post(path.c_str(), h, body, "application/json");
  }
  httplib::Headers Op() const { return {{"Authorization", "Bearer " + token_}}; }
  void Player(const std::string& key, const json& record) {
    ASSERT_EQ(Operator().Put("/db/UsersNew/" + key + ".json", record.dump()).status, 200);
  }
};

TEST_F(Console, FilesArePublicAndHardenedDataNeedsTheOperatorToken) {
  struct File {
    const char* path;
    const char* type;
  } files[] = {{"/console", "text/html; charset=utf-8"},
               {"/console/", "text/html; charset=utf-8"},
               {"/console/console.js", "text/javascript; charset=utf-8"},
               {"/console/console.css", "text/css; charset=utf-8"}};
  for (const auto& f : files) {
    auto r = Raw("GET", f.path);
    ASSERT_TRUE(r) << f.path;
    EXPECT_EQ(r->status, 200) << f.path;
    EXPECT_EQ(r->get_header_value("Content-Type"), f.type) << f.path;
    const std::string policy = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << f.path;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << f.path;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << f.path;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << f.path;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store") << f.path;
  }
  // The page loads its script from itself and carries none inline.
  const std::string page = Raw("GET", "/console")->body;
  EXPECT_NE(page.find("<script src=\"/console/console.js\""), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  for (const char* handler : {"onclick=", "onload=", "onsubmit=", "onerror=", "javascript:"})
    EXPECT_EQ(page.find(handler), std::string::npos) << handler;
  for (const char* missing : {"/console/nothing.js", "/console/../operator_token", "/console/api"})
    EXPECT_EQ(Raw("GET", missing)->status, 404) << missing;
  EXPECT_EQ(Raw("POST", "/console")->status, 405);

  // Each data call: nobody 401, a wrong token 401, a device 403, the operator 200.
  Caller device = Device("dev-a");
  for (const char* path : {"/console/api/board", "/console/api/winners", "/console/api/device/dev-a"}) {
    EXPECT_EQ(Raw("GET", path)->status, 401) << path;
    EXPECT_EQ(Raw("GET", path, {{"Authorization", "Bearer " + token_ + "x"}})->status, 401) << path;
    EXPECT_EQ(device.Get(path).status, 403) << path;
    auto r = Raw("GET", path, Op());
    EXPECT_EQ(r->status, 200) << path << " " << r->body;
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store") << path;
  }
  EXPECT_EQ(Raw("PUT", "/console/api/paid", {}, R"({"week":"2026-12-28","key":"a","paid":true})")->status, 401);
  EXPECT_EQ(device.Put("/console/api/paid", R"({"week":"2026-12-28","key":"a","paid":true})").status, 403);
}

TEST_F(Console, TheBoardRanksByScoreWithEachPlayersState) {
  Player("ann", {{"Name", "Ann"}, {"Country", "Chile"}, {"Score", 7}, {"Email", "ann@example.com"}});
  Player("bob", {{"Name", "<img src=x onerror=alert(1)>"}, {"Country", "Peru"}, {"Score", 9}});
  Player("cid", {{"Name", "Cid"}, {"Score", "12"}});  // no number: not on the board
  Player("dee", {{"Name", "Dee"}, {"Score", 3}});
  Player("Top%20Score%201", {{"Name", "Brivo"}, {"Score", 8}});
  Device("dee");
  ASSERT_EQ(Operator().Put("/db/Blocked/bob.json", "true").status, 200);
  ASSERT_EQ(Operator().Delete("/devices/dee").status, 200);
  ASSERT_EQ(Device("ann").Put("/files/UsersNew/ann", kPngHead + "rest").status, 200);

  Answer a = Operator().Get("/console/api/board");
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.body["week"], "2026-12-28");
  std::vector<std::string> shown;
  for (const auto& p : a.body["players"])
    shown.push_back(std::to_string(p["rank"].get<int>()) + " " + p["key"].get<std::string>() + " " +
                    std::to_string(p["score"].get<int>()) + (p["photo"].get<bool>() ? " photo" : "") +
                    (p["blocked"].get<bool>() ? " blocked" : "") + (p["revoked"].get<bool>() ? " revoked" : "") +
                    (p["seed"].get<bool>() ? " seed" : ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"1 bob 9 blocked", "2 Top Score 1 8 seed", "3 ann 7 photo",
                                             "4 dee 3 blocked revoked"}));
  // Names and countries go out as the texts they are: the page makes text of them.
  EXPECT_EQ(a.body["players"][0]["name"], "<img src=x onerror=alert(1)>");
  EXPECT_EQ(a.body["players"][2]["country"], "Chile");
  EXPECT_FALSE(a.body["players"][2].contains("email"));

  EXPECT_EQ(Operator().Get("/console/api/board?limit=2").body["players"].size(), 2u);
  for (const char* bad : {"?limit=0", "?limit=1001", "?limit=x", "?limit=", "?other=1"})
    EXPECT_EQ(Operator().Get(std::string("/console/api/board") + bad).status, 400) << bad;
}

TEST_F(Console, ADevicesPageHoldsItsRecordStateAndWinLog) {
  Player("ann", {{"Name", "Ann"}, {"Score", 0}, {"Email", "ann@example.com"}});
  Device("ann");
  ASSERT_EQ(Operator().Put("/db/Blocked/ann.json", "true").status, 200);
  Answer a = Operator().Get("/console/api/device/ann");
  ASSERT_EQ(a.status, 200) << a.raw;
  EXPECT_EQ(a.body["record"]["Email"], "ann@example.com");
  EXPECT_TRUE(a.body["registered"].get<bool>());
  EXPECT_TRUE(a.body["blocked"].get<bool>());
  EXPECT_FALSE(a.body["revoked"].get<bool>());
  EXPECT_EQ(a.body["thisWeek"], "2026-12-28");
  EXPECT_TRUE(a.body["wins"]["log"].is_array());
  // A device nobody registered shows as such; an id that is no key is refused.
  Answer none = Operator().Get("/console/api/device/nobody");
  EXPECT_FALSE(none.body["registered"].get<bool>());
  EXPECT_TRUE(none.body["record"].is_null());
  for (const char* bad : {"/console/api/device/a%2Fb", "/console/api/device/", "/console/api/device/a/b"})
    EXPECT_EQ(Operator().Get(bad).status, 400) << bad;
}

TEST_F(Console, APhotoGoesOutOnlyAsThePictureItsBytesAre) {
  const std::string jpeg("\xff\xd8\xff\xe0rest", 8);
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    const char* type;
  } cases[] = {{"png", kPngHead + "rest", 200, "image/png"},
               {"jpeg", jpeg, 200, "image/jpeg"},
               {"html the operator stored", "<html><script>alert(1)</script>", 404, "application/json"}};
  for (const auto& c : cases) {
    ASSERT_EQ(Operator().Put("/files/UsersNew/p", c.bytes).status, 200) << c.what;
    auto r = Raw("GET", "/console/api/photo/p", Op());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.what;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.what;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.what;
    if (c.status == 200) {
      EXPECT_EQ(r->body, c.bytes) << c.what;
    }
  }
  EXPECT_EQ(Raw("GET", "/console/api/photo/nobody", Op())->status, 404);
  EXPECT_EQ(Raw("GET", "/console/api/photo/p")->status, 401);
}

TEST_F(Console, AWinnersPaidMarkIsKeptAcrossARestart) {
  Player("ann", {{"Name", "Ann"}, {"Score", 7}, {"Email", "ann@example.com"}, {"BackUpEmail", "a2@example.com"}});
  Player("bob", {{"Name", "Bob"}, {"Score", 9}, {"Email", "bob@example.com"}});
  api_->clock().Set(At("2027-01-04T09:00:00Z"));  // the next Monday: the reset archives them

  Answer w = Operator().Get("/console/api/winners");
  ASSERT_EQ(w.status, 200) << w.raw;
  ASSERT_EQ(w.body["weeks"].size(), 1u) << w.raw;
  const json& week = w.body["weeks"][0];
  EXPECT_EQ(week["week"], "2027-01-04");
  ASSERT_GE(week["winners"].size(), 2u);
  EXPECT_EQ(week["winners"][0]["key"], "bob");
  EXPECT_EQ(week["winners"][1]["email"], "ann@example.com");
  EXPECT_EQ(week["winners"][1]["backUpEmail"], "a2@example.com");
  EXPECT_FALSE(week["winners"][1]["paid"].get<bool>());

  // Only an archived winner takes a mark.
  struct Bad {
    const char* body;
    int status;
  } bad[] = {{R"({"week":"2027-01-04","key":"nobody","paid":true})", 404},
             {R"({"week":"2020-01-06","key":"ann","paid":true})", 404},
             {R"({"week":"2027-01-04","key":"a/b","paid":true})", 404},
             {R"({"week":"2027-01-04","key":"ann","paid":"yes"})", 400},
             {R"([1])", 400},
             {R"({"week":"2027-01-04","key":"ann","paid":true,"x":[[[[[]]]]]})", 400}};
  for (const auto& b : bad) EXPECT_EQ(Operator().Put("/console/api/paid", b.body).status, b.status) << b.body;
  Answer marked = Operator().Put("/console/api/paid", R"({"week":"2027-01-04","key":"ann","paid":true})");
  ASSERT_EQ(marked.status, 200) << marked.raw;
  EXPECT_TRUE(marked.body["paidAt"].is_number());

  Shutdown();
  settings_.Set("clock.now", "2027-01-05T09:00:00Z");
  Boot();
  auto paidOf = [&](const std::string& key) {
    const json weeks = Operator().Get("/console/api/winners").body["weeks"];
    for (const auto& x : weeks[0]["winners"])
      if (x["key"] == key) return x["paid"].get<bool>();
    ADD_FAILURE() << key << " is not listed";
    return false;
  };
  EXPECT_TRUE(paidOf("ann"));
  EXPECT_FALSE(paidOf("bob"));
  ASSERT_EQ(Operator().Put("/console/api/paid", R"({"week":"2027-01-04","key":"ann","paid":false})").status, 200);
  EXPECT_FALSE(paidOf("ann"));
  // The marks are the server's own: /db never reaches them.
  EXPECT_FALSE(Tree().contains("paid"));
}

}  // namespace
