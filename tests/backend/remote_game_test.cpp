// The game pointed at a game server with backend.url: with nothing listening, or a server that
// never answers, it plays offline to a level; against the real twinpix-server (started here on
// loopback, SQLite in a scratch folder) two players with their own data folders win a level each
// and meet on the top list, and two games started on the same Monday share one reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "fixtures/child_process.h"
#include "fixtures/fake_game_server.h"
#include "fixtures/game_run.h"
#include "fixtures/server_process.h"
#include "gameplay/level_templates.h"
#include "platform/backend/remote_backend.h"
#include "platform/core/main_thread_queue.h"
#include "platform/net/http_client.h"
#include "platform/resources/resources.h"
#include "platform/storage/paths.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using game_run::kBinary;
using game_run::kNoDisplay;

namespace {

const std::string kDb = std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-db";

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
  return lines;
}

std::string ReadId(const fs::path& data) {
  std::ifstream in(data / "device_id");
  std::string id;
  std::getline(in, id);
  return id;
}

TEST(RemoteOfflineTest, ServerNotThereOrSilentStillReachesTheMenuAndALevel) {
  ASSERT_TRUE(fs::exists(kBinary)) << "build the twinpix program first";
  SilentServer silent;
  struct Case {
    const char* what;
    std::string url;
  } cases[] = {{"nothing listening", "http://127.0.0.1:" + std::to_string(ClosedPort())}, {"never answers", silent.BaseUrl()}};
  // Menu (its tutorial closed), play, the first category, the first level. No daily reward opens:
  // with a game server set, its clock decides, and it does not answer.
  const std::string script = game_run::ScriptLine(10.0, R"("do": "tree")") +
                             game_run::ScriptLine(10.2, R"("do": "key", "key": "Escape")") +
                             game_run::ScriptLine(11.0, R"("do": "tap", "path": "**/MainmenuScreen/OnClick_playbtn")") +
                             game_run::ScriptLine(11.8, R"("do": "tap", "path": "**/playbuttonAnime")") +
                             game_run::ScriptLine(12.4, R"("do": "tap", "path": "**/All_parents/Row0/0")") +
                             game_run::ScriptLine(14.5, R"("do": "tree")") + R"({"do": "quit"})" + "\n";
  for (const auto& c : cases) {
    game_run::ScratchDir scratch("twinpix_offline");
    ASSERT_TRUE(scratch.ok());
    std::string out, err;
    const int rc = ChildProcess::Run({kBinary, "--headless", "--fast", "--max-seconds", "40", "--data-dir",
                                      (scratch.path() / "data").string(), "--pref", "ADS_DISCLAIMER=1", "--pref",
                                      "PreLevelShow=1", "--set", "backend.url=" + c.url, "--script", "-"},
                                     &out, &err, script, 60, kNoDisplay);
    ASSERT_EQ(rc, 0) << c.what << "\n" << err;
    const auto lines = JsonLines(out);
    ASSERT_EQ(lines.size(), 2u) << c.what << "\n" << out;
    EXPECT_EQ(lines[0]["screen"], "MainMenu") << c.what;
    const json* reward = game_run::FindNode(lines[0]["tree"], "dailyRewardPanel");
    ASSERT_TRUE(reward) << c.what;
    EXPECT_FALSE((*reward)["active"].get<bool>()) << c.what;
    EXPECT_EQ(lines[1]["screen"], "Gameplay") << c.what;
    EXPECT_NE(err.find("No online backend: playing as a local player"), std::string::npos) << c.what << "\n" << err;
    EXPECT_EQ(err.find("Firebase User Loaded Successfully"), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(scratch.path() / "data" / "device_secret")) << c.what;
  }
}

class RealServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(fs::exists(kBinary) && fs::exists(kDb) && fs::exists(ServerProcess::kBinary))
        << "build twinpix, twinpix-db and twinpix-server first";
  }
  void StartServer(const std::string& now = "") { ASSERT_TRUE(server_.Start(scratch_.path(), now)) << server_.Log(); }

  json Db(std::vector<std::string> args) {
    args.insert(args.begin(), {kDb, "--server", server_.Url(), "--token-file", server_.Token()});
    std::string out, err;
    EXPECT_EQ(ChildProcess::Run(args, &out, &err), 0) << err;
    return json::parse(out, nullptr, false);
  }
  fs::path Data(const std::string& name) const { return scratch_.path() / name; }

  // A game in real time (the server answers in real time), on `screen`, until its log shows
  // `until`; then a clean stop. Its standard error.
  std::unique_ptr<ChildProcess> StartGame(const std::string& name, const std::string& screen, const std::string& script,
                                          std::vector<std::string> extra = {}) {
    auto game = std::make_unique<ChildProcess>();
    std::vector<std::string> args{kBinary,      "--headless", "--max-seconds", "90", "--data-dir", Data(name).string(),
                                  "--start-screen", screen,   "--pref",        "ADS_DISCLAIMER=1",
                                  "--set",      "backend.url=" + server_.Url()};
    if (!script.empty()) args.insert(args.end(), {"--script", "-"});
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_TRUE(game->Start(args, script, kNoDisplay));
    return game;
  }

  game_run::ScratchDir scratch_{"twinpix_server_e2e"};
  ServerProcess server_;
};

// Logs in, then wins level 0 of "Anime" by tapping every spot, and gives the score's write time.
std::string LoginAndWinScript() {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  LevelTemplates::Clear();
  const LevelTemplate* t = LevelTemplates::Find("Anime", 0);
  const int spots = t ? static_cast<int>(t->differences.size()) : 0;
  std::ostringstream s;
  s << game_run::ScriptLine(0.5, R"("do": "wait", "text": "Firebase User Loaded Successfully", "timeout": 40)");
  double at = 12;
  for (int i = 0; i < spots; ++i, at += 0.4) {
    const char* side = i % 2 == 0 ? "**/OriginalFrame/Original/" : "**/CopyFrame/Copy/";
    s << game_run::ScriptLine(at, std::string(R"("do": "tap", "path": ")") + side + std::to_string(i) + "\"");
  }
  s << game_run::ScriptLine(at + 3, R"("do": "quit")");
  return s.str();
}

TEST_F(RealServerTest, TwoPlayersWinALevelEachAndMeetOnTheTopList) {
  StartServer();
  const std::string script = LoginAndWinScript();
  auto one = StartGame("one", "Gameplay", script);
  auto two = StartGame("two", "Gameplay", script);
  // Both logs are read as they come: a full pipe would stop a game.
  for (int i = 0; i < 900; ++i) {
    const bool won = one->WaitForStderr("level_finished 0", 0.05) & two->WaitForStderr("level_finished 0", 0.05);
    if (won) break;
  }
  for (auto* g : {one.get(), two.get()}) {
    EXPECT_EQ(g->Wait(90), 0) << g->err();
    EXPECT_NE(g->err().find("level_finished 0"), std::string::npos) << g->err();
    EXPECT_EQ(g->err().find("script line"), std::string::npos) << g->err();
  }
  const std::string idOne = ReadId(Data("one")), idTwo = ReadId(Data("two"));
  ASSERT_FALSE(idOne.empty() || idTwo.empty() || idOne == idTwo);

  // A third device's view through the service layer: both players on the top list, their
  // pictures readable, nobody's e-mail.
  RemoteBackendOptions o;
  o.baseUrl = server_.Url();
  o.deviceId = "5f0e0c7a-9d7e-4f43-8d55-0d7ac0ffee01";
  o.dataDir = Data("observer").string();
  fs::create_directories(o.dataDir);
  RemoteBackend observer(o);
  auto wait = [](auto task) {
    for (int i = 0; i < 20000 && !task.IsCompleted(); ++i) {
      MainThreadQueue::Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(task.IsSucceeded()) << task.Error().message;
    return task;
  };
  ASSERT_EQ(wait(observer.Connect()).Result(), "available");
  const auto top = wait(observer.Services().DatabaseRoot().Child("UsersNew").OrderByChild("Score").LimitToLast(10).GetValue());
  ASSERT_TRUE(top.IsSucceeded());
  for (const auto& id : {idOne, idTwo}) {
    const DataSnapshot player = top.Result().Child(id);
    ASSERT_TRUE(player.Exists()) << id << " " << top.Result().GetRawJsonValue();
    EXPECT_EQ(player.Child("Score").Value(), 1) << id;
    EXPECT_EQ(player.Child("Name").Value(), "Name") << id;
    EXPECT_FALSE(player.HasChild("Email")) << id;
    const auto picture = wait(observer.Services().StorageRoot().Child("UsersNew").Child(id).GetBytes(262144));
    ASSERT_TRUE(picture.IsSucceeded());
    EXPECT_GT(picture.Result().size(), 8u);
    EXPECT_EQ(picture.Result()[1], 'P');  // PNG
  }
  // The operator sees the whole record, and the level events of both games.
  EXPECT_EQ(Db({"get", "/UsersNew/" + idOne + "/Email"}), "Email");
  HttpRequest counts;
  counts.url = server_.Url() + "/analytics/counts";
  std::ifstream tokenFile(server_.Token());
  std::string token;
  tokenFile >> token;
  counts.headers = {{"Authorization", "Bearer " + token}};
  HttpClient client;
  std::optional<HttpResponse> answer;
  client.Send(counts, [&](HttpResponse r) { answer = std::move(r); });
  for (int i = 0; i < 10000 && !answer; ++i) {
    MainThreadQueue::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(answer && answer->ok()) << (answer ? answer->error + answer->body : "no answer");
  const json byName = json::parse(answer->body, nullptr, false);
  EXPECT_EQ(byName.value("level_started", 0), 2) << answer->body;
  EXPECT_EQ(byName.value("level_finished", 0), 2) << answer->body;
  // Each game kept its own secret, private to it.
  for (const char* name : {"one", "two"}) {
    EXPECT_EQ(fs::status(Data(name) / "device_secret").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
    std::string secret;
    std::ifstream(Data(name) / "device_secret") >> secret;
    EXPECT_EQ((name == std::string("one") ? one : two)->err().find(secret), std::string::npos) << "never logged";
  }
}

TEST_F(RealServerTest, TwoGamesOnTheSameMondayShareOneReset) {
  const std::string monday = "2026-12-28T09:30:00";
  StartServer(monday);
  // Last week's board, as the operator left it.
  json players = json::object();
  for (int i = 0; i < 14; ++i)
    players["player-" + std::to_string(100 + i)] = {{"Name", "Player " + std::to_string(i)},
                                                    {"Email", "p" + std::to_string(i) + "@example.com"},
                                                    {"AvatarIndex", i % 16},
                                                    {"Score", 10 + i * 2}};
  std::ofstream(scratch_.path() / "players.json") << players.dump();
  Db({"import", "/UsersNew", (scratch_.path() / "players.json").string()});
  Db({"put", "/LastResetDate", "\"2026-12-21\""});
  Db({"put", "/ResetScore/IsReset", "false"});

  auto one = StartGame("one", "Demo", "", {"--now", monday});
  auto two = StartGame("two", "Demo", "", {"--now", monday});
  // Until the reset is done (its seed step is the last), then both stop.
  // Their logs are read meanwhile: a full pipe would stop a game.
  auto pump = [&](double seconds) {
    one->WaitForStderr("\x01never", seconds / 2);
    two->WaitForStderr("\x01never", seconds / 2);
  };
  bool done = false;
  for (int i = 0; i < 600 && !done; ++i) {
    done = Db({"get", "/ResetScore/Stage"}) == "done";
    if (!done) pump(0.1);
  }
  ASSERT_TRUE(done) << one->err() << two->err();
  pump(2);
  for (auto* g : {one.get(), two.get()}) {
    g->Signal(SIGTERM);
    EXPECT_EQ(g->Wait(30), 0) << g->err();
  }
  const std::string errs = one->err() + two->err();
  auto count = [&](const std::string& text) {
    int n = 0;
    for (size_t at = errs.find(text); at != std::string::npos; at = errs.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("RESETTINGS......."), 1) << errs;
  EXPECT_EQ(count("Setting TOP SCORES"), 1);

  // The ten best archived once; the old players gone; the seeds; the week's date.
  const json winners = Db({"export", "/WinnersNew"});
  ASSERT_EQ(winners.size(), 10u) << winners.dump();
  std::vector<int> scores;
  for (const auto& [k, v] : winners.items()) scores.push_back(v["Score"].get<int>());
  EXPECT_EQ(scores, (std::vector<int>{18, 20, 22, 24, 26, 28, 30, 32, 34, 36}));
  const json users = Db({"export", "/UsersNew"});
  for (const auto& [k, v] : players.items()) EXPECT_FALSE(users.contains(k)) << k;
  EXPECT_TRUE(users.contains("Top Score 1") && users.contains("Score 16")) << users.dump();
  EXPECT_EQ(Db({"get", "/LastResetDate"}), "2026-12-28");
  EXPECT_EQ(Db({"get", "/ResetScore/IsReset"}), true);

  // Both games are in the new week: each check read the date before the reset had written it, so
  // the next start of each applies it, and neither resets again.
  for (const char* name : {"one", "two"}) {
    auto again = StartGame(name, "Demo", "", {"--now", "2026-12-28T11:00:00"});
    EXPECT_TRUE(again->WaitForStderr("Firebase User Loaded Successfully", 60)) << again->err();
    again->WaitForStderr("\x01never", 3);
    again->Signal(SIGTERM);
    EXPECT_EQ(again->Wait(30), 0);
    EXPECT_EQ(again->err().find("RESETTINGS"), std::string::npos) << again->err();
    std::string out, err;
    ASSERT_EQ(ChildProcess::Run({kBinary, "--data-dir", Data(name).string(), "--dump-prefs"}, &out, &err, "", 60,
                                kNoDisplay),
              0)
        << err;
    EXPECT_EQ(json::parse(out, nullptr, false).value("LastResetDate", ""), "2026-12-28") << name << " " << out;
  }
  EXPECT_EQ(Db({"export", "/WinnersNew"}), winners);
}

}  // namespace

namespace {

// The operator tool on a server: every path with the token, a device blocked, nothing without it.
TEST_F(RealServerTest, OperatorToolReadsWritesAndBlocksWithTheTokenOnly) {
  StartServer();
  Db({"put", "/UsersNew/p1", R"({"Name":"Ann","Email":"ann@example.com","Score":4})"});
  EXPECT_EQ(Db({"get", "/UsersNew/p1/Email"}), "ann@example.com");
  Db({"block", "p1"});
  EXPECT_EQ(Db({"get", "/Blocked"}), (json{{"p1", true}}));
  Db({"delete", "/UsersNew/p1"});
  EXPECT_EQ(Db({"get", "/UsersNew"}), json());

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {"wrong token", {"--token-file", (scratch_.path() / "wrong").string(), "put", "/Blocked/p2", "true"}, "twinpix-db: "},
      {"identifier that is a path", {"--token-file", server_.Token(), "block", "p2/../x"}, "device "},
      {"not JSON", {"--token-file", server_.Token(), "put", "/Blocked/p2", "{"}, "not JSON"},
  };
  std::ofstream(scratch_.path() / "wrong") << "not-the-token\n";
  for (const auto& c : cases) {
    std::vector<std::string> args{kDb, "--server", server_.Url()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out, err;
    EXPECT_EQ(ChildProcess::Run(args, &out, &err), 1) << c.what;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
  }
  EXPECT_EQ(Db({"get", "/Blocked"}), (json{{"p1", true}}));

  // Nothing listening: a clear failure, no wait.
  std::string out, err;
  EXPECT_EQ(ChildProcess::Run({kDb, "--server", "http://127.0.0.1:" + std::to_string(ClosedPort()), "--token-file",
                               server_.Token(), "get", "/"},
                              &out, &err),
            1);
  EXPECT_NE(err.find("cannot be reached"), std::string::npos) << err;
}

}  // namespace
