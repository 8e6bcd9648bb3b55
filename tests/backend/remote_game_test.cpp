// The game pointed at a game server with backend.url: with nothing listening, or a server that
// never answers, it plays offline to a level; against the real twinpix-server (started here on
// loopback, SQLite in a scratch folder) two players with their own data folders win a level each
// and meet on the top list, and two games started on the same Monday share one reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <map>
#include <thread>
#include <tuple>

#include <httplib.h>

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

// A relaxed win against the server pays its coins on the device and reaches no board: no win is
// posted, so the weekly score stays where it was on both sides.
TEST_F(RealServerTest, ARelaxedWinPaysCoinsAndPostsNoWin) {
  StartServer();
  auto game = StartGame("relaxed", "Gameplay", LoginAndWinScript(), {"--pref", "RelaxedPlay=1"});
  for (int i = 0; i < 900 && !game->WaitForStderr("level_finished 0", 0.1); ++i) {
  }
  ASSERT_EQ(game->Wait(90), 0) << game->err();
  EXPECT_NE(game->err().find("level_finished 0"), std::string::npos) << game->err();
  EXPECT_NE(game->err().find("Relaxed win: coins paid, no score"), std::string::npos) << game->err();
  EXPECT_EQ(game->err().find("SENDING SCORE"), std::string::npos) << game->err();
  const std::string id = ReadId(Data("relaxed"));
  ASSERT_FALSE(id.empty());
  const json score = Db({"get", "/UsersNew/" + id + "/Score"});
  EXPECT_TRUE(score.is_null() || score == 0) << score.dump();

  std::string out, err;
  ASSERT_EQ(ChildProcess::Run({kBinary, "--headless", "--data-dir", Data("relaxed").string(), "--dump-prefs"}, &out, &err,
                              "", 60, kNoDisplay),
            0)
      << err;
  const json prefs = json::parse(out, nullptr, false);
  EXPECT_EQ(prefs.value("SCORE_AMOUNT", 0), 0) << out;
  EXPECT_EQ(prefs.value("COINS_AMOUNT", 0), 50) << out;
  EXPECT_EQ(prefs.value("LvlSolvedAnime0", 0), 2) << out;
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
  // The server reset the week: no game claimed it or wrote its seeds.
  EXPECT_EQ(count("RESETTINGS......."), 0) << errs;
  EXPECT_EQ(count("Setting TOP SCORES"), 0);

  // The ten best archived once, under their records' keys; every player kept with a score of 0;
  // the seeds; the week's date.
  const json winners = Db({"export", "/WinnersNew"});
  ASSERT_EQ(winners.size(), 10u) << winners.dump();
  std::vector<int> scores;
  for (const auto& [k, v] : winners.items()) scores.push_back(v["Score"].get<int>());  // keys player-104...
  EXPECT_EQ(scores, (std::vector<int>{18, 20, 22, 24, 26, 28, 30, 32, 34, 36}));
  EXPECT_TRUE(winners.contains("player-113"));
  const json users = Db({"export", "/UsersNew"});
  for (const auto& [k, v] : players.items()) {
    EXPECT_EQ(users[k]["Score"], 0) << k;
    EXPECT_EQ(users[k]["Email"], v["Email"]) << k;
  }
  EXPECT_TRUE(users.contains("Top Score 1") && users.contains("Score 16")) << users.dump();
  EXPECT_EQ(Db({"get", "/LastResetDate"}), "2026-12-28");
  EXPECT_EQ(Db({"get", "/ResetScore/IsReset"}), true);

  // Both games are in the new week, and a later start of either resets nothing.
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

// Wins a level of "Anime" by tapping every spot once logged in, and quits once the server has
// counted it.
std::string WinScript(int level) {
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  LevelTemplates::Clear();
  const LevelTemplate* t = LevelTemplates::Find("Anime", level);
  const int spots = t ? static_cast<int>(t->differences.size()) : 0;
  std::ostringstream s;
  s << game_run::ScriptLine(0.5, R"("do": "wait", "text": "Firebase User Loaded Successfully", "timeout": 40)");
  double at = 12;
  for (int i = 0; i < spots; ++i, at += 0.4) {
    const char* side = i % 2 == 0 ? "**/OriginalFrame/Original/" : "**/CopyFrame/Copy/";
    s << game_run::ScriptLine(at, std::string(R"("do": "tap", "path": ")") + side + std::to_string(i) + "\"");
  }
  s << game_run::ScriptLine(at, R"("do": "wait", "text": "Win counted", "timeout": 20)")
    << game_run::ScriptLine(at + 0.5, R"("do": "quit")");
  return s.str();
}

// Opens the leaderboard from the main menu and prints the screen's tree.
std::string BoardScript() {
  std::ostringstream s;
  s << game_run::ScriptLine(0.5, R"("do": "wait", "text": "Firebase User Loaded Successfully", "timeout": 40)")
    << game_run::ScriptLine(1, R"("do": "wait", "text": "Not eligible for daily reward yet!", "timeout": 20)");
  for (double t = 8; t < 14; t += 2) s << game_run::ScriptLine(t, R"("do": "tap", "path": "**/LeaderboardButton")");
  s << game_run::ScriptLine(14, R"("do": "wait", "text": "POPULATE NEW LEADERBOARD", "timeout": 20)")
    << game_run::ScriptLine(15, R"("do": "tree")") << game_run::ScriptLine(15, R"("do": "quit")");
  return s.str();
}

const json* ChildNamed(const json& node, const std::string& name) {
  for (const auto& c : node["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// The shown rows of a leaderboard tree: "name score" by place.
std::vector<std::string> BoardRows(const std::string& out) {
  std::vector<std::string> shown;
  const json tree = json::parse(out.substr(0, out.find('\n')), nullptr, false);
  const json* rows = tree.is_object() ? game_run::FindNode(tree["tree"], "Rows") : nullptr;
  if (!rows) return shown;
  for (int place = 1; place <= 10; ++place) {
    const json* row = ChildNamed(*rows, "Row" + std::to_string(place));
    if (!row || !(*row)["active"].get<bool>()) continue;
    shown.push_back((*ChildNamed(*row, "TxtUserName"))["text"].get<std::string>() + " " +
                    (*ChildNamed(*row, "TxtScore"))["text"].get<std::string>());
  }
  return shown;
}

// A week on one server: two games earn their points, a hostile device's impossible wins are
// refused and logged, both games show the same board, and the Monday reset, run by the server with
// no device claiming it, archives the ten real best.
TEST_F(RealServerTest, AWeekOfTwoGamesAndAHostileDevice) {
  // The server runs on each simulated day's clock: it is started again with the day's time.
  std::unique_ptr<ServerProcess> server;
  auto day = [&](const std::string& now) {
    server.reset();
    server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->Start(scratch_.path(), now)) << server->Log();
  };
  auto db = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {kDb, "--server", server->Url(), "--token-file", server->Token()});
    std::string out, err;
    EXPECT_EQ(ChildProcess::Run(args, &out, &err), 0) << err;
    return json::parse(out, nullptr, false);
  };
  // Games run to their end, side by side.
  using Run = std::tuple<std::string, std::string, std::string, std::vector<std::string>>;
  auto play = [&](const std::vector<Run>& runs) {
    std::vector<std::string> outs(runs.size()), errs(runs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i)
      threads.emplace_back([&, i] {
        const auto& [name, screen, script, extra] = runs[i];
        std::vector<std::string> args{kBinary, "--headless", "--max-seconds", "100", "--data-dir", Data(name).string(),
                                      "--start-screen", screen, "--pref", "ADS_DISCLAIMER=1", "--pref", "RatedAlready=1",
                                      "--pref", "TutorialComplete=1", "--set", "backend.url=" + server->Url(), "--script", "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(ChildProcess::Run(args, &outs[i], &errs[i], script, 150, kNoDisplay), 0) << name << "\n" << errs[i];
      });
    for (auto& t : threads) t.join();
    return std::make_pair(outs, errs);
  };

  day("2027-01-05T10:00:00Z");  // Tuesday
  json players = json::object();
  for (int i = 0; i < 8; ++i)
    players["real-" + std::to_string(i)] = {{"Name", "Real " + std::to_string(i)}, {"Email", "r" + std::to_string(i) + "@example.com"},
                                            {"Country", "Peru"}, {"AvatarIndex", i}, {"Score", 5 + i}};
  std::ofstream(scratch_.path() / "players.json") << players.dump();
  db({"import", "/UsersNew", (scratch_.path() / "players.json").string()});

  const std::vector<std::string> tuesday{"--now", "2027-01-05T10:00:00Z"};
  auto won = play({{"one", "Gameplay", WinScript(0), tuesday}, {"two", "Gameplay", WinScript(0), tuesday}});
  for (const auto& err : won.second) EXPECT_NE(err.find("Win counted: score 1"), std::string::npos) << err;
  won = play({{"one", "Gameplay", WinScript(1), {"--now", "2027-01-05T11:00:00Z", "--pref", "selectedLevel=1"}}});
  EXPECT_NE(won.second[0].find("Win counted: score 2"), std::string::npos) << won.second[0];
  const std::string idOne = ReadId(Data("one")), idTwo = ReadId(Data("two"));

  // The hostile device: a score by hand, a win in no time, a level it never reached, a difference
  // left out, fake winners and a claim of the reset. Each is refused and changes nothing.
  const int port = std::atoi(server->Url().substr(server->Url().rfind(':') + 1).c_str());
  httplib::Client hostile("127.0.0.1", port);
  auto registered = hostile.Post("/devices", json{{"device", "hostile-1"}}.dump(), "application/json");
  ASSERT_TRUE(registered && registered->status == 201);
  const httplib::Headers as{{"X-Twinpix-Device", "hostile-1"},
                            {"Authorization", "Device " + json::parse(registered->body).value("secret", "")}};
  const json before = db({"export", "/"});
  Resources::SetRoot(TWINPIX_ASSET_DIR);
  LevelTemplates::Clear();
  json all = json::array();
  for (size_t i = 0; i < LevelTemplates::Find("Anime", 0)->differences.size(); ++i) all.push_back(i);
  json fewer = all;
  fewer.erase(0);
  json far = json::array();
  for (size_t i = 0; i < LevelTemplates::Find("Anime", 120)->differences.size(); ++i) far.push_back(i);
  struct Attempt {
    const char* method;
    const char* path;
    json body;
    const char* reason;  // a refused win's, or "" for a refused write
  };
  const Attempt attempts[] = {
      {"PUT", "/db/UsersNew/hostile-1/Score.json", 1000000, ""},
      {"POST", "/wins", {{"category", "Anime"}, {"level", 0}, {"seconds", 0}, {"wrong", 0}, {"spots", all}}, "too_fast"},
      {"POST", "/wins", {{"category", "Anime"}, {"level", 120}, {"seconds", 60}, {"wrong", 0}, {"spots", far}}, "not_reached"},
      {"POST", "/wins", {{"category", "Anime"}, {"level", 1}, {"seconds", 60}, {"wrong", 0}, {"spots", fewer}}, "wrong_spots"},
      {"POST", "/db/WinnersNew.json", {{"Name", "me"}, {"Score", 999}, {"AvatarIndex", 1}, {"Email", ""}}, ""},
      {"PUT", "/db/ResetScore.json", {{"IsReset", true}, {"Monday", "2027-01-11"}, {"By", "hostile-1"}, {"Stage", "archive"}}, ""},
  };
  for (const Attempt& a : attempts) {
    const std::string method = a.method;
    auto r = method == "PUT" ? hostile.Put(a.path, as, a.body.dump(), "application/json")
                             : hostile.Post(a.path, as, a.body.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403) << a.path << " " << r->body;
    if (*a.reason) EXPECT_EQ(json::parse(r->body).value("reason", ""), a.reason) << r->body;
  }
  json after = db({"export", "/"});
  EXPECT_EQ(after, before);
  const json log = db({"wins", "hostile-1"})["log"];
  ASSERT_EQ(log.size(), 3u) << log.dump();
  EXPECT_EQ(log[0]["reason"], "too_fast");
  EXPECT_EQ(log[1]["reason"], "not_reached");
  EXPECT_EQ(log[2]["reason"], "wrong_spots");
  EXPECT_EQ(db({"wins", idOne})["weeks"]["2027-01-04"]["score"], 2);
  // The operator voids the hostile device's week: it had earned nothing, and earns nothing more.
  EXPECT_EQ(db({"void", "hostile-1"})["voided"], 0);
  EXPECT_EQ(db({"wins", "hostile-1"})["weeks"]["2027-01-04"]["voided"], true);

  // Sunday: both games show the same board, each player at its own place.
  day("2027-01-10T18:00:00Z");
  const std::vector<std::string> sunday{"--now", "2027-01-10T18:00:00Z", "--pref", "LastRewardTime=2027-01-10T17:00:00Z"};
  auto boards = play({{"one", "MainMenu", BoardScript(), sunday}, {"two", "MainMenu", BoardScript(), sunday}});
  const std::vector<std::string> expected{"Real 7 12", "Real 6 11", "Real 5 10", "Real 4 9", "Real 3 8",
                                          "Real 2 7",  "Real 1 6",  "Real 0 5",  "Name 2",   "Name 1"};
  EXPECT_EQ(BoardRows(boards.first[0]), expected) << boards.second[0].substr(boards.second[0].size() > 3000 ? boards.second[0].size() - 3000 : 0);
  EXPECT_EQ(BoardRows(boards.first[1]), expected);

  // Monday: the server resets the week at its first request; neither game claims anything.
  day("2027-01-11T00:00:30Z");
  const json winners = db({"export", "/WinnersNew"});
  ASSERT_EQ(winners.size(), 10u) << winners.dump();
  std::map<std::string, int> scores;
  for (const auto& [k, v] : winners.items()) scores[k] = v["Score"].get<int>();
  std::map<std::string, int> want{{idOne, 2}, {idTwo, 1}};
  for (int i = 0; i < 8; ++i) want["real-" + std::to_string(i)] = 5 + i;
  EXPECT_EQ(scores, want);
  EXPECT_EQ(db({"winners"})["2027-01-11"]["real-7"]["Email"], "r7@example.com");
  const std::vector<std::string> monday{"--now", "2027-01-11T09:00:00Z"};
  const std::string waitLogin = game_run::ScriptLine(0.5, R"("do": "wait", "text": "ADDING WINNERS", "timeout": 40)") +
                                game_run::ScriptLine(1, R"("do": "wait", "text": "Trophies reset", "timeout": 40)") +
                                game_run::ScriptLine(3, R"("do": "quit")");
  auto mondays = play({{"one", "Demo", waitLogin, monday}, {"two", "Demo", waitLogin, monday}});
  for (const auto& err : mondays.second) {
    EXPECT_EQ(err.find("RESETTINGS"), std::string::npos) << err;
    EXPECT_EQ(err.find("Setting TOP SCORES"), std::string::npos);
    EXPECT_NE(err.find("Trophies reset"), std::string::npos) << "the device's Monday rule ran";
  }
  // Its Score = 0 was not sent: the server refused no write of either game.
  httplib::Client metrics("127.0.0.1", std::atoi(server->Url().substr(server->Url().rfind(':') + 1).c_str()));
  auto m = metrics.Get("/metrics");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->body.find("kind=\"forbidden\""), std::string::npos) << m->body;
  const json users = db({"export", "/UsersNew"});
  EXPECT_EQ(users[idOne]["Score"], 0);
  EXPECT_EQ(users[idOne]["Name"], "Name");
  EXPECT_EQ(users["real-3"]["Email"], "r3@example.com");
  EXPECT_TRUE(users.contains("Top Score 1"));
}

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
