// Backups of a running server, restored into a new one: every game carries on with its secret,
// its record and its photo.
#include "server_fixture.h"
#include "store/backup.h"

#include <atomic>
#include <thread>

namespace {

// A second server on a store of its own, for the restore.
struct OtherServer {
  ServerSettings settings;
  std::string token;
  std::unique_ptr<server::Api> api;
  std::unique_ptr<server::HttpServer> http;

  OtherServer(const ServerSettings& base, const std::string& db, const std::filesystem::path& dir) : settings(base) {
    settings.Set("server.db", db);
    settings.Set("server.operator_token_file", (dir / "other_token").string());
    token = LoadOrMakeOperatorToken(settings.String("server.operator_token_file"));
    api = std::make_unique<server::Api>(settings, [db] { return OpenServerStore(db); }, token);
    server::HttpServer::Options o;
    o.listen = "127.0.0.1:0";
    o.threads = 4;
    http = std::make_unique<server::HttpServer>(*api, o);
    http->Start();
  }
  ~OtherServer() {
    http.reset();
    api.reset();
  }
  int Port() const { return http->port(); }
  Caller Operator() const { return Caller(Port(), {{"Authorization", "Bearer " + token}}); }
};

std::string Photo(int seed) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 30000; ++i) bytes.push_back(static_cast<char>((i * 7 + seed * 13) & 0xff));
  return bytes;
}

size_t GapFreeCount(const json& counter) {
  if (!counter.is_object()) return 0;
  for (size_t i = 0; i < counter.size(); ++i)
    if (!counter.contains(std::to_string(i))) return SIZE_MAX;
  return counter.size();
}

class BackupTest : public ServerTest {};

TEST_F(BackupTest, TakenUnderLoadAndRestoredIntoANewServerEveryGameCarriesOn) {
  Boot();
  const std::vector<std::string> games = {"game-a", "game-b"};
  for (size_t g = 0; g < games.size(); ++g) {
    Caller dev = Device(games[g]);
    ASSERT_EQ(dev.Put("/db/UsersNew/" + games[g] + ".json",
                      json{{"Name", "Player " + std::to_string(g)}, {"Email", games[g] + "@example.com"}}
                          .dump())
                  .status,
              200);
    ASSERT_EQ(dev.Put("/files/UsersNew/" + games[g], Photo(static_cast<int>(g))).status, 200);
    ASSERT_EQ(dev.Post("/analytics", R"({"events":[{"name":"level_started"}]})").status, 200);
  }
  ASSERT_EQ(Anyone().Post("/accounts/create", R"({"email":"ann@example.com","password":"secret-1"})").status, 200);
  const json config = {{"Prize1", 700}, {"Prize2", 50}, {"Prize3", 25}, {"Prize410", 10}, {"UPDATE", "0.2.0"}};
  ASSERT_EQ(Operator().Put("/config", config.dump()).status, 200);
  const std::string uid = Anyone().Post("/accounts/signin", R"({"email":"ann@example.com","password":"secret-1"})")
                              .body.value("uid", "");

  // Both games write one after another while the backup is taken.
  std::atomic<bool> stop{false};
  std::vector<std::atomic<size_t>> acked(games.size());
  std::vector<std::thread> writers;
  for (size_t g = 0; g < games.size(); ++g) {
    writers.emplace_back([&, g] {
      Caller dev = Device(games[g]);
      for (size_t i = 0; !stop; ++i) {
        if (dev.Put("/db/UsersNew/" + games[g] + "/Progress/" + std::to_string(i) + ".json", std::to_string(i)).status !=
            200)
          return;
        acked[g] = i + 1;
      }
    });
  }
  while (acked[0] < 10 || acked[1] < 10) std::this_thread::yield();
  std::vector<size_t> before = {acked[0], acked[1]};
  Answer backup = Operator().Get("/backup");
  stop = true;
  for (auto& w : writers) w.join();
  ASSERT_EQ(backup.status, 200) << backup.raw.substr(0, 200);
  const auto file = dir_ / "server.backup";
  {
    std::ofstream(file, std::ios::binary) << backup.raw;
  }
  ASSERT_EQ(store_backup::CheckBackup(file.string()), store_backup::kServer);
  const json saved = store_backup::ReadServerBackup(file.string());
  for (size_t g = 0; g < games.size(); ++g) {
    const size_t n = GapFreeCount(saved["UsersNew"][games[g]]["Progress"]);
    EXPECT_NE(n, SIZE_MAX) << "not one moment: " << saved["UsersNew"][games[g]]["Progress"].dump();
    EXPECT_GE(n, before[g]) << "an acknowledged write is missing";
  }

  // The new server is on the other kind of store when there is one: PostgreSQL's backup restores
  // into SQLite and SQLite's into PostgreSQL.
  const bool onPostgres = settings_.String("server.db").rfind("postgres", 0) == 0;
  TestSchema otherSchema;
  std::string otherDb = "sqlite:" + (dir_ / "restored.sqlite").string();
  if (!onPostgres && otherSchema.Make()) otherDb = otherSchema.Url();
  OtherServer restored(settings_, otherDb, dir_);
  Answer put = restored.Operator().Put("/backup", backup.raw);
  ASSERT_EQ(put.status, 200) << put.raw;

  // Every key, `~server` included, is the backup's.
  EXPECT_EQ(OpenServerStore(otherDb)->Get("/"), saved);
  for (size_t g = 0; g < games.size(); ++g) {
    // The game's own secret still opens its record and photo, and it writes on.
    Caller dev(restored.Port(), {{"X-Twinpix-Device", games[g]}, {"Authorization", "Device " + secrets_[games[g]]}});
    Answer record = dev.Get("/db/UsersNew/" + games[g] + ".json");
    ASSERT_EQ(record.status, 200) << record.raw;
    EXPECT_EQ(record.body["Email"], games[g] + "@example.com");
    EXPECT_EQ(record.body["Progress"], saved["UsersNew"][games[g]]["Progress"]);
    Answer photo = dev.Get("/files/UsersNew/" + games[g]);
    EXPECT_EQ(photo.status, 200);
    EXPECT_EQ(photo.raw, Photo(static_cast<int>(g)));
    EXPECT_EQ(dev.Put("/db/UsersNew/" + games[g] + "/Name.json", "\"Player on " + games[g] + "\"").status, 200);
    // A wrong secret is still refused.
    Caller wrong(restored.Port(), {{"X-Twinpix-Device", games[g]}, {"Authorization", "Device nope"}});
    EXPECT_EQ(wrong.Get("/db/UsersNew/" + games[g] + ".json").status, 401);
  }
  Caller anyone(restored.Port(), {});
  EXPECT_EQ(anyone.Post("/accounts/signin", R"({"email":"ann@example.com","password":"secret-1"})").body.value("uid", ""),
            uid);
  EXPECT_EQ(anyone.Get("/config").body, config);
  EXPECT_EQ(restored.Operator().Get("/analytics/counts").body, json({{"level_started", 2}}));
}

TEST_F(BackupTest, OnlyTheOperatorTakesOrRestoresABackupAndABadOneChangesNothing) {
  Boot();
  Caller dev = Device("game-a");
  ASSERT_EQ(Operator().Put("/db/UsersNew/game-a/Score.json", "5").status, 200);
  const json before = OpenServerStore(settings_.String("server.db"))->Get("/");
  Answer good = Operator().Get("/backup");
  ASSERT_EQ(good.status, 200);

  EXPECT_EQ(dev.Get("/backup").status, 403);
  EXPECT_EQ(Anyone().Get("/backup").status, 401);
  EXPECT_EQ(dev.Put("/backup", good.raw).status, 403);
  // A device's body past the small limit of others is not even kept.
  EXPECT_EQ(dev.Put("/backup", std::string(200000, 'x')).status, 403);

  std::string truncated = good.raw.substr(0, good.raw.size() / 2);
  for (const std::string& body : {std::string("{\"UsersNew\":{}}"), truncated, std::string()}) {
    Answer a = Operator().Put("/backup", body);
    EXPECT_EQ(a.status, 400) << a.raw;
    EXPECT_EQ(a.kind(), "bad_backup");
  }
  EXPECT_EQ(OpenServerStore(settings_.String("server.db"))->Get("/"), before);
  EXPECT_EQ(dev.Get("/db/UsersNew/game-a/Score.json").body, 5);
}

TEST_F(BackupTest, ABackupLargerThanSixteenMebibytesRestoresWhole) {
  Boot();
  // Photos stored as text take a third more room: 70 of 256 KiB make a backup of about 24 MB.
  std::string big(262144, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (int i = 0; i < 70; ++i) ASSERT_EQ(Operator().Put("/files/UsersNew/p" + std::to_string(i), big).status, 200);
  Answer backup = Operator().Get("/backup");
  ASSERT_EQ(backup.status, 200);
  ASSERT_GT(backup.raw.size(), size_t{16} << 20);
  for (int i = 0; i < 70; ++i) ASSERT_EQ(Operator().Delete("/files/UsersNew/p" + std::to_string(i)).status, 200);
  Answer put = Operator().Put("/backup", backup.raw);
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_EQ(Operator().Get("/files/UsersNew/p69").raw, big);
}

// The operator's tool against two running servers.
TEST(BackupToolTest, BacksUpOneServerRestoresAnotherAndShowsTheConfiguration) {
  const auto dir = TestDir("server");
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  ServerProcess a(dir / "a"), b(dir / "b");
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  std::string secret;
  Caller dev = RegisterDevice(a.port(), "game-a", &secret);
  ASSERT_EQ(dev.Put("/db/UsersNew/game-a/Name.json", "\"Ann\"").status, 200);
  ASSERT_EQ(dev.Put("/files/UsersNew/game-a", Photo(1)).status, 200);

  const std::string tool = std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-db";
  auto run = [&](const std::string& port, const std::filesystem::path& token, std::vector<std::string> args,
                 std::string* out = nullptr) {
    args.insert(args.begin(), {tool, "--server", "http://127.0.0.1:" + port, "--token-file", token.string()});
    std::string err;
    int code = ChildProcess::Run(args, out, &err);
    EXPECT_EQ(code, 0) << err;
    return code;
  };
  const auto backup = dir / "a.backup";
  ASSERT_EQ(run(std::to_string(a.port()), dir / "a" / "operator_token", {"backup", backup.string()}), 0);
  EXPECT_EQ(std::filesystem::status(backup).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(run(std::to_string(b.port()), dir / "b" / "operator_token", {"restore", backup.string()}), 0);

  Caller moved(b.port(), {{"X-Twinpix-Device", "game-a"}, {"Authorization", "Device " + secret}});
  EXPECT_EQ(moved.Get("/db/UsersNew/game-a/Name.json").body, "Ann");
  EXPECT_EQ(moved.Get("/files/UsersNew/game-a").raw, Photo(1));

  std::string out;
  ASSERT_EQ(run(std::to_string(b.port()), dir / "b" / "operator_token", {"put", "/config", R"({"Prize1":5})"}), 0);
  ASSERT_EQ(run(std::to_string(b.port()), dir / "b" / "operator_token", {"get", "/config"}, &out), 0);
  EXPECT_EQ(json::parse(out), json({{"Prize1", 5}}));
  RemoveTreeWhenFree(dir);
}

}  // namespace
