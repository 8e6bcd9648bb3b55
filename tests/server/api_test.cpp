// The API's main paths over HTTP: devices, the tree with ETags, queries, files, accounts,
// configuration, analytics and the small public answers.
#include "server_fixture.h"

#include <fstream>
#include <thread>

namespace {

class Api : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    Boot();
  }
};

TEST_F(Api, DevicesGetASecretOnceAndNeedIt) {
  Answer first = Anyone().Post("/devices", R"({"device":"dev-a"})");
  ASSERT_EQ(first.status, 201);
  EXPECT_EQ(first.body["device"], "dev-a");
  EXPECT_EQ(first.body["secret"].get<std::string>().size(), 43u);  // 32 bytes, base64url
  EXPECT_EQ(Anyone().Post("/devices", R"({"device":"dev-a"})").kind(), "device_exists");
  EXPECT_EQ(Anyone().Post("/devices", R"({"device":"a.b"})").kind(), "invalid_key");

  // The secret is kept only as a hash (looked for in the store's file, when it has one).
  if (pg_.Url().empty()) {
    EXPECT_EQ(std::ifstream(dir_ / "server.sqlite").good(), true);
    std::ifstream db(dir_ / "server.sqlite", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(db)), {});
    EXPECT_EQ(bytes.find(first.body["secret"].get<std::string>()), std::string::npos);
  }

  const std::string secret = first.body["secret"];
  for (const httplib::Headers& h :
       {httplib::Headers{}, httplib::Headers{{"X-Twinpix-Device", "dev-a"}, {"Authorization", "Device wrong"}},
        httplib::Headers{{"X-Twinpix-Device", "dev-b"}, {"Authorization", "Device " + secret}},
        httplib::Headers{{"Authorization", "Bearer wrong"}}}) {
    Caller c(Port(), h);
    EXPECT_EQ(c.Get("/db/UsersNew.json").status, 401);
    EXPECT_EQ(c.Get("/files/UsersNew/dev-a").kind(), "unauthenticated");
    EXPECT_EQ(c.Post("/analytics", R"({"events":[]})").kind(), "unauthenticated");
  }
  Caller ok(Port(), {{"X-Twinpix-Device", "dev-a"}, {"Authorization", "Device " + secret}});
  EXPECT_EQ(ok.Get("/db/UsersNew.json").status, 200);
}

TEST_F(Api, AReplacedSecretStopsWorkingWithinSeconds) {
  Caller me = Device("dev-a");
  ASSERT_EQ(me.Get("/db/UsersNew.json").status, 200);
  // Lately verified, the device still needs its own secret.
  EXPECT_EQ(Caller(Port(), {{"X-Twinpix-Device", "dev-a"}, {"Authorization", "Device wrong"}}).Get("/db/UsersNew.json").status,
            401);
  // A new secret given elsewhere (another instance, the database itself) ends the old one promptly.
  OpenServerStore(settings_.String("server.db"))->Set("/~server/devices/dev-a/hash", "00");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 200;
  while ((status = me.Get("/db/UsersNew.json").status) == 200 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(status, 401);
}

TEST_F(Api, TreeReadsWritesPushesAndRemoves) {
  Caller a = Device("dev-a");
  Answer put = a.Put("/db/UsersNew/dev-a.json", R"({"Name":"Ann","Level":3,"Tags":["x","y"],"Gone":{}})");
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_EQ(put.body, json::parse(R"({"Name":"Ann","Level":3,"Tags":{"0":"x","1":"y"}})"));  // as stored
  EXPECT_EQ(a.Get("/db/UsersNew/dev-a/Level.json").body, 3);
  EXPECT_EQ(a.Get("/db/UsersNew/dev-a/Nothing.json").raw, "null");
  EXPECT_FALSE(a.Get("/db/UsersNew/dev-a/Nothing.json").etag.empty());  // null has one too

  Answer pushed = a.Post("/db/UsersNew/dev-a/Log.json", R"("first")");
  ASSERT_EQ(pushed.status, 200);
  const std::string key = pushed.body["name"];
  EXPECT_EQ(key.size(), 20u);
  Answer second = a.Post("/db/UsersNew/dev-a/Log.json", R"("second")");
  EXPECT_LT(key, second.body["name"].get<std::string>());
  EXPECT_EQ(a.Get("/db/UsersNew/dev-a/Log/" + key + ".json").body, "first");

  EXPECT_EQ(a.Delete("/db/UsersNew/dev-a/Log.json").raw, "null");
  EXPECT_EQ(a.Put("/db/UsersNew/dev-a/Tags.json", "null").status, 200);
  EXPECT_EQ(a.Get("/db/UsersNew/dev-a.json").body, json::parse(R"({"Name":"Ann","Level":3})"));
}

TEST_F(Api, IfMatchRunsATransaction) {
  Caller a = Device("dev-a");
  Answer read = a.Get("/db/UsersNew/dev-a/Level.json");
  ASSERT_EQ(read.raw, "null");
  EXPECT_EQ(a.Put("/db/UsersNew/dev-a/Level.json", "1", read.etag).status, 200);
  // The same ETag again: the value has moved on.
  Answer stale = a.Put("/db/UsersNew/dev-a/Level.json", "2", read.etag);
  EXPECT_EQ(stale.status, 412);
  EXPECT_EQ(stale.kind(), "precondition_failed");
  EXPECT_EQ(stale.body["current"], 1);
  EXPECT_EQ(stale.etag, a.Get("/db/UsersNew/dev-a/Level.json").etag);
  EXPECT_EQ(a.Put("/db/UsersNew/dev-a/Level.json", "2", stale.etag).status, 200);
  EXPECT_EQ(a.Get("/db/UsersNew/dev-a/Level.json").body, 2);
  // Equal values give equal tags, whatever the order of their keys.
  a.Put("/db/UsersNew/dev-a/P.json", R"({"x":1,"y":2})");
  EXPECT_EQ(a.Get("/db/UsersNew/dev-a/P.json").etag, server::ETagOf(json::parse(R"({"y":2,"x":1})")));
}

TEST_F(Api, QueriesAnswerKeyValuePairsInTheStoresOrder) {
  Caller op = Operator();
  ASSERT_EQ(op.Put("/db/UsersNew.json", R"({"a":{"Score":5,"Email":"a@x"},"b":{"Score":9},"c":{"Score":1},
                                           "d":{"Name":"no score"},"e":{"Score":5}})").status, 200);
  Answer top = Device("a").Get("/db/UsersNew.json?orderBy=%22Score%22&limitToLast=3");
  ASSERT_EQ(top.status, 200) << top.raw;
  EXPECT_EQ(top.body, json::parse(R"([["a",{"Score":5,"Email":"a@x"}],["e",{"Score":5}],["b",{"Score":9}]])"));
  Answer first = op.Get("/db/UsersNew.json?orderBy=%22Score%22&limitToFirst=2");
  EXPECT_EQ(first.body, json::parse(R"([["d",{"Name":"no score"}],["c",{"Score":1}]])"));
  Answer keys = op.Get("/db/UsersNew.json?orderBy=%22%24key%22&limitToLast=1");
  EXPECT_EQ(keys.body, json::parse(R"([["e",{"Score":5}]])"));
}

TEST_F(Api, FilesKeepBytesAndReportTheReadCap) {
  Caller a = Device("dev-a");
  std::string png(1000, '\0');
  for (size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>(i * 7);
  png.replace(0, kPngHead.size(), kPngHead);
  ASSERT_EQ(a.Put("/files/UsersNew/dev-a", png).body["size"], 1000);
  Answer back = a.Get("/files/UsersNew/dev-a");
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(back.raw, png);
  EXPECT_EQ(Device("dev-b").Get("/files/UsersNew/dev-a").raw, png);  // pictures are for everyone
  EXPECT_EQ(a.Get("/files/UsersNew/dev-a?max=999").kind(), "object_too_large");
  EXPECT_EQ(a.Get("/files/UsersNew/dev-a?max=999").status, 413);
  EXPECT_EQ(a.Get("/files/UsersNew/nobody").kind(), "not_found");
  // The largest file that can be written can be read back.
  ASSERT_EQ(a.Put("/files/UsersNew/dev-a", kPngHead + std::string(262144 - kPngHead.size(), 'p')).status, 200);
  EXPECT_EQ(a.Get("/files/UsersNew/dev-a").raw.size(), 262144u);
  EXPECT_EQ(a.Delete("/files/UsersNew/dev-a").raw, "null");
  EXPECT_EQ(a.Get("/files/UsersNew/dev-a").status, 404);
}

TEST_F(Api, AccountsCreateAndSignIn) {
  Caller c = Anyone();
  Answer made = c.Post("/accounts/create", R"({"email":"Ann@Example.com","password":"secret1"})");
  ASSERT_EQ(made.status, 200) << made.raw;
  EXPECT_EQ(made.body["email"], "Ann@Example.com");
  EXPECT_EQ(made.body["uid"].get<std::string>().size(), 28u);
  Answer in = c.Post("/accounts/signin", R"({"email":"ann@example.COM","password":"secret1"})");
  EXPECT_EQ(in.status, 200);
  EXPECT_EQ(in.body["uid"], made.body["uid"]);
  struct Case {
    const char* path;
    const char* body;
    const char* kind;
  };
  for (const Case& k : {Case{"/accounts/create", R"({"email":"ann@example.com","password":"another"})", "email_already_in_use"},
                        Case{"/accounts/create", R"({"email":"not-an-address","password":"secret1"})", "invalid_email"},
                        Case{"/accounts/create", R"({"email":"bob@example.com","password":"12345"})", "weak_password"},
                        Case{"/accounts/signin", R"({"email":"ann@example.com","password":"wrong!"})", "invalid_credentials"},
                        Case{"/accounts/signin", R"({"email":"nobody@example.com","password":"secret1"})", "invalid_credentials"},
                        Case{"/accounts/signin", R"({"email":3})", "bad_request"}}) {
    Answer a = c.Post(k.path, k.body);
    EXPECT_EQ(a.kind(), k.kind) << k.body;
    EXPECT_GE(a.status, 400);
    EXPECT_LT(a.status, 500);
  }
}

TEST_F(Api, ConfigurationIsShippedAndOperatorSet) {
  EXPECT_EQ(Anyone().Get("/config").body,
            json::parse(R"({"Prize1":100,"Prize2":50,"Prize3":25,"Prize410":10,"UPDATE":"0.1.0","UPDATEINT":0.1})"));
  EXPECT_EQ(Device("a").Put("/config", R"({"Prize1":1})").kind(), "forbidden");
  EXPECT_EQ(Anyone().Put("/config", R"({"Prize1":1})").kind(), "unauthenticated");
  ASSERT_EQ(Operator().Put("/config", R"({"Prize1":500,"UPDATE":"0.2.0"})").status, 200);
  EXPECT_EQ(Anyone().Get("/config").body, json::parse(R"({"Prize1":500,"UPDATE":"0.2.0"})"));
}

TEST_F(Api, AnalyticsAreStoredAndCounted) {
  Caller a = Device("a");
  Answer sent = a.Post("/analytics", R"({"events":[{"name":"level_started","params":{"level_count":3}},
                                                   {"name":"level_started","params":{"level.count":-1}},
                                                   {"name":"level_lost"}]})");
  ASSERT_EQ(sent.status, 200) << sent.raw;
  EXPECT_EQ(sent.body["stored"], 3);
  // One bad event refuses the whole request.
  EXPECT_EQ(a.Post("/analytics", R"({"events":[{"name":"level_lost"},{"name":"a/b"}]})").kind(), "invalid_key");
  EXPECT_EQ(a.Get("/analytics/counts").kind(), "forbidden");
  EXPECT_EQ(Operator().Get("/analytics/counts").body, json::parse(R"({"level_started":2,"level_lost":1})"));
}

TEST_F(Api, PublicAnswersTimeCountryPicturesAndHealth) {
  Caller c = Anyone();
  EXPECT_EQ(c.Get("/healthz").body, json::parse(R"({"status":"ok"})"));
  for (const char* path : {"/api/timezone/utc", "/api/ip"}) {
    Answer t = c.Get(path);
    ASSERT_EQ(t.status, 200);
    const std::string dt = t.body["datetime"];
    EXPECT_EQ(dt.size(), std::string("2026-12-21T10:00:00.000000+00:00").size()) << dt;
    EXPECT_EQ(dt.substr(dt.size() - 6), "+00:00");
  }
  // Loopback is in no country: the configured one answers.
  EXPECT_EQ(c.Get("/json/").body, json::parse(R"({"country":"United States","status":"success"})"));
  EXPECT_EQ(c.Get("/content/Anime/Original/3.jpg").kind(), "not_found");
  EXPECT_EQ(c.Get("/nothing/here").status, 404);
  EXPECT_EQ(c.Get("/metrics").kind(), "unauthenticated");  // the operator's
  std::string metrics = Operator().Get("/metrics").raw;
  EXPECT_NE(metrics.find("twinpix_requests_total{route=\"healthz\",method=\"GET\",status=\"200\"} 1"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("twinpix_request_duration_seconds_bucket{route=\"time\",le=\"+Inf\"} 2"), std::string::npos);
  EXPECT_NE(metrics.find("twinpix_errors_total{kind=\"not_found\"} 2"), std::string::npos) << metrics;
}

TEST_F(Api, AThreadPerConnectionServesTheSame) {
  Shutdown();
  settings_.Set("server.threads", "0");
  Boot();
  std::vector<std::thread> games;
  for (int g = 0; g < 6; ++g)
    games.emplace_back([this, g] {
      const std::string id = "dev" + std::to_string(g);
      Caller c(Port(), {{"Authorization", "Bearer " + token_}});
      for (int i = 0; i < 20; ++i) EXPECT_EQ(c.Put("/db/UsersNew/" + id + "/Score.json", std::to_string(i)).status, 200);
    });
  for (auto& t : games) t.join();
  json players = Tree()["UsersNew"];
  ASSERT_EQ(players.size(), 6u);
  for (const auto& [k, v] : players.items()) EXPECT_EQ(v["Score"], 19);
}

TEST_F(Api, PicturesComeFromTheContentFolderOnly) {
  Shutdown();
  std::filesystem::create_directories(dir_ / "content" / "Anime" / "Original");
  std::ofstream(dir_ / "content" / "Anime" / "Original" / "3.jpg") << "JPEG";
  std::ofstream(dir_ / "secret.jpg") << "not for you";
  settings_.Set("server.content", (dir_ / "content").string());
  Boot();
  Caller c = Anyone();
  EXPECT_EQ(c.Get("/content/Anime/Original/3.jpg").raw, "JPEG");
  EXPECT_EQ(c.Get("/content/Anime/Original/4.jpg").status, 404);
  EXPECT_EQ(c.Get("/content/Anime/..%2F..%2Fsecret.jpg").status, 404);
  EXPECT_EQ(c.Get("/content/../../secret.jpg").status, 404);
}

}  // namespace

namespace {

// The country comes from the caller's address (Debian's GeoIP data), else the configured one.
TEST(ApiCountry, ComesFromTheCallersAddress) {
  const auto dir = TestDir("server");
  ServerSettings settings;
  settings.Set("geoip.default_country", "Chile");
  const std::string url = "sqlite:" + (dir / "server.sqlite").string();
  server::Api api(settings, [url] { return OpenServerStore(url); }, "token");
  auto country = [&](const std::string& peer) {
    server::Request r;
    r.method = "GET";
    r.target = "/json/";
    r.peer = peer;
    return json::parse(api.Handle(r).body);
  };
  EXPECT_EQ(country("127.0.0.1"), json::parse(R"({"country":"Chile","status":"success"})"));
  EXPECT_EQ(country("::1")["country"], "Chile");
  if (std::filesystem::exists(settings.String("geoip.database"))) {
    EXPECT_EQ(country("193.0.6.139")["country"], "Netherlands");
    EXPECT_EQ(country("::ffff:81.2.69.160")["country"], "United Kingdom");
  }
  settings.Set("geoip.database", (dir / "missing.dat").string());
  server::Api without(settings, [url] { return OpenServerStore(url); }, "token");
  server::Request r;
  r.method = "GET";
  r.target = "/json/";
  r.peer = "193.0.6.139";
  EXPECT_EQ(json::parse(without.Handle(r).body)["country"], "Chile");
  RemoveTreeWhenFree(dir);
}

}  // namespace
