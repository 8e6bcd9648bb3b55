// Display names are unique among players: the server refuses a device's name another player's
// record has, whichever way the device writes it, and keeps an index of names under its own key.
#include "server_fixture.h"

#include "server/server_store.h"

#include <atomic>
#include <thread>

namespace {

class Names : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    Boot();
    ASSERT_EQ(Device("bea").Put("/db/UsersNew/bea.json", R"({"Name":"Bea","Email":"bea@example.com"})").status, 200);
    ASSERT_EQ(Device("cal").Put("/db/UsersNew/cal.json", R"({"Name":"Cal","Email":"cal@example.com"})").status, 200);
  }
  std::unique_ptr<JsonStore> Store() { return OpenServerStore(settings_.String("server.db")); }
  json Index() { return Store()->Get("/~server/names"); }
};

struct NameWrite {
  const char* what;
  const char* method;
  const char* path;
  const char* body;
  int status;
  const char* kind;
};

TEST_F(Names, AnotherPlayersNameIsRefusedAndNothingChanges) {
  const NameWrite kWrites[] = {
      {"the name field", "PUT", "/db/UsersNew/cal/Name.json", R"("Bea")", 409, "name_taken"},
      {"the whole record", "PUT", "/db/UsersNew/cal.json", R"({"Name":"Bea","Email":"cal@example.com"})", 409, "name_taken"},
      {"a new record", "PUT", "/db/UsersNew/dee.json", R"({"Name":"Bea"})", 409, "name_taken"},
      {"behind an If-Match", "PUT", "/db/UsersNew/cal/Name.json", R"("Bea")", 409, "name_taken"},
      // The game compares names exactly, so another letter case is another name.
      {"in other letters' case", "PUT", "/db/UsersNew/dee/Name.json", R"("bea")", 200, ""},
      // Every new device's record holds the game's placeholder until its player picks a name.
      {"the placeholder of a new record", "PUT", "/db/UsersNew/eve.json", R"({"Name":"Name","Email":"Email"})", 200, ""},
      {"the placeholder again", "PUT", "/db/UsersNew/fay/Name.json", R"("Name")", 200, ""},
      {"its own name again", "PUT", "/db/UsersNew/cal/Name.json", R"("Cal")", 200, ""},
      {"its own record again", "PUT", "/db/UsersNew/cal.json", R"({"Name":"Cal","Email":"cal@example.com"})", 200, ""},
  };
  for (const auto& w : kWrites) {
    SCOPED_TRACE(w.what);
    const std::string device = std::string(w.path).substr(13, 3);
    Caller dev = Device(device);
    const json before = Tree(), indexBefore = Index();
    std::string ifMatch;
    if (std::string(w.what) == "behind an If-Match") ifMatch = dev.Get("/db/UsersNew/cal/Name.json").etag;
    Answer a = std::string(w.method) == "PUT" ? dev.Put(w.path, w.body, ifMatch) : dev.Delete(w.path);
    EXPECT_EQ(a.status, w.status) << a.raw;
    EXPECT_EQ(a.kind(), w.kind) << a.raw;
    if (w.status != 200) {
      EXPECT_EQ(Tree(), before);
      EXPECT_EQ(Index(), indexBefore);
    }
  }
  EXPECT_EQ(Index(), json({{"Bea", "bea"}, {"Cal", "cal"}, {"bea", "dee"}}));
}

// However a player lets its name go, another may take it, and the index follows.
TEST_F(Names, ALetGoNameCanBeTaken) {
  struct LetGo {
    const char* what;
    bool op;  // written by the operator, else by Bea
    const char* method;
    const char* path;
    const char* body;
  };
  const LetGo kWays[] = {
      {"renamed", false, "PUT", "/db/UsersNew/bea/Name.json", R"("Bee")"},
      {"name removed", false, "DELETE", "/db/UsersNew/bea/Name.json", ""},
      {"record rewritten without it", false, "PUT", "/db/UsersNew/bea.json", R"({"Email":"bea@example.com"})"},
      {"record removed", false, "DELETE", "/db/UsersNew/bea.json", ""},
      {"renamed by the operator", true, "PUT", "/db/UsersNew/bea/Name.json", R"("Bee")"},
      {"removed by the operator", true, "DELETE", "/db/UsersNew/bea.json", ""},
  };
  for (const auto& w : kWays) {
    SCOPED_TRACE(w.what);
    ASSERT_EQ(Device("bea").Put("/db/UsersNew/bea.json", R"({"Name":"Bea"})").status, 200);
    ASSERT_EQ(Device("cal").Put("/db/UsersNew/cal/Name.json", R"("Cal")").status, 200);
    ASSERT_EQ(Device("cal").Put("/db/UsersNew/cal/Name.json", R"("Bea")").status, 409);
    Caller who = w.op ? Operator() : Device("bea");
    Answer r = std::string(w.method) == "PUT" ? who.Put(w.path, w.body) : who.Delete(w.path);
    ASSERT_EQ(r.status, 200) << r.raw;
    Answer taken = Device("cal").Put("/db/UsersNew/cal/Name.json", R"("Bea")");
    EXPECT_EQ(taken.status, 200) << taken.raw;
    EXPECT_EQ(Store()->Get("/~server/names/Bea"), "cal");
    // Cal's old name is free again: its entry is gone.
    EXPECT_TRUE(Store()->Get("/~server/names/Cal").is_null());
    // And Bea cannot take her name back.
    EXPECT_EQ(Device("bea").Put("/db/UsersNew/bea/Name.json", R"("Bea")").status, 409);
    ASSERT_EQ(Device("cal").Put("/db/UsersNew/cal/Name.json", R"("Cal")").status, 200);
  }
}

TEST_F(Names, DevicesRacingForOneNameGetItOnce) {
  constexpr int kDevices = 8;
  std::vector<Caller> devs;
  for (int i = 0; i < kDevices; ++i) devs.push_back(Device("racer" + std::to_string(i)));
  for (int round = 0; round < 5; ++round) {
    const std::string name = "Prize" + std::to_string(round);
    std::atomic<int> won{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kDevices; ++i)
      threads.emplace_back([&, i] {
        const std::string id = "racer" + std::to_string(i);
        // Half write the field, half the whole record.
        Answer a = i % 2 ? devs[i].Put("/db/UsersNew/" + id + "/Name.json", json(name).dump())
                         : devs[i].Put("/db/UsersNew/" + id + ".json", json{{"Name", name}}.dump());
        if (a.status == 200) ++won;
        else if (a.status == 409 && a.kind() == "name_taken") ++refused;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(won.load(), 1);
    EXPECT_EQ(refused.load(), kDevices - 1);
    int holders = 0;
    const json players = Tree()["UsersNew"];
    for (const auto& [id, record] : players.items()) holders += record.value("Name", "") == name;
    EXPECT_EQ(holders, 1);
  }
}

TEST_F(Names, RecordsStoredBeforeTheIndexStillHoldTheirNames) {
  // One record the operator wrote while the server ran, and some a tool wrote into the store
  // while it was down (as every record stored before the index was).
  ASSERT_EQ(Operator().Put("/db/UsersNew/opp.json", R"({"Name":"Opal"})").status, 200);
  Shutdown();
  {
    auto store = Store();
    store->Set("/UsersNew/old/Name", "Olde");
    store->Set("/UsersNew/twin/Name", "Olde");  // two records with one name: the first keeps it
    store->Remove("/~server/names/Opal");
  }
  Boot();
  EXPECT_EQ(Store()->Get("/~server/names"), json({{"Bea", "bea"}, {"Cal", "cal"}, {"Olde", "old"}, {"Opal", "opp"}}));
  for (const char* name : {"Olde", "Opal"})
    EXPECT_EQ(Device("cal").Put("/db/UsersNew/cal/Name.json", json(name).dump()).kind(), "name_taken") << name;
  // The twin keeps what it had, and can write its record on.
  EXPECT_EQ(Device("twin").Put("/db/UsersNew/twin.json", R"({"Name":"Olde","Country":"Chile"})").status, 200);
}

TEST_F(Names, SeedEntriesHoldNoName) {
  Shutdown();
  {
    auto store = Store();
    store->Set("/UsersNew/Top Score 1", json{{"Score", 45}, {"Name", "Brivo"}, {"AvatarIndex", 5}, {"Email", " "}});
    store->Set("/UsersNew/Score 4", json{{"Score", 3}, {"Name", "User"}, {"AvatarIndex", 1}, {"Email", " "}});
  }
  Boot();
  EXPECT_EQ(Store()->Get("/~server/names"), json({{"Bea", "bea"}, {"Cal", "cal"}}));
  EXPECT_EQ(Device("bea").Put("/db/UsersNew/bea/Name.json", R"("Brivo")").status, 200);
  EXPECT_EQ(Device("cal").Put("/db/UsersNew/cal.json", R"({"Name":"User"})").status, 200);
  EXPECT_EQ(Store()->Get("/~server/names"), json({{"Brivo", "bea"}, {"User", "cal"}}));
}

TEST_F(Names, NamesThatAreNotKeysAreIndexedEscaped) {
  Caller dev = Device("dee");
  ASSERT_EQ(dev.Put("/db/UsersNew/dee/Name.json", R"("a.b/c%d")").status, 200);
  EXPECT_EQ(Store()->Get("/~server/names/a%2Eb%2Fc%25d"), "dee");
  EXPECT_EQ(Device("cal").Put("/db/UsersNew/cal/Name.json", R"("a.b/c%d")").kind(), "name_taken");
  // A name of the longest text escapes to the longest key.
  const std::string longest(256, '.');
  EXPECT_EQ(dev.Put("/db/UsersNew/dee/Name.json", json(longest).dump()).status, 200);
  EXPECT_EQ(Device("cal").Put("/db/UsersNew/cal/Name.json", json(longest).dump()).kind(), "name_taken");
}

}  // namespace
