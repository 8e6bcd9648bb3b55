// Who may read and write what: every refusal is a 4xx JSON error and leaves the store as it was.
#include "server_fixture.h"

namespace {

class Access : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    Boot();
    Operator().Put("/db/UsersNew/victim.json",
                   R"({"Name":"Vic","Email":"vic@example.com","BackUpEmail":"v2@example.com","Score":7,"Country":"Chile","AvatarIndex":2})");
    Operator().Put("/db/WinnersNew/w1.json", R"({"Name":"Old","Score":40,"AvatarIndex":1,"Email":"old@example.com"})");
    Operator().Put("/db/LastResetDate.json", R"("2026-12-14")");
    ASSERT_EQ(Device("victim").Put("/files/UsersNew/victim", kPngHead + "BYTES").status, 200);
  }
};

struct Write {
  const char* name;
  const char* method;
  const char* path;
  const char* body;
  int status;
  const char* kind;
};

class AccessRefusal : public Access, public ::testing::WithParamInterface<Write> {};

TEST_P(AccessRefusal, RefusesAndChangesNothing) {
  const Write& w = GetParam();
  Caller intruder = Device("intruder");
  const json before = Tree();
  const std::string pictureBefore = Operator().Get("/files/UsersNew/victim").raw;
  const std::string m = w.method;
  Answer a = m == "PUT" ? intruder.Put(w.path, w.body) : m == "POST" ? intruder.Post(w.path, w.body) : intruder.Delete(w.path);
  EXPECT_EQ(a.status, w.status) << a.raw;
  EXPECT_EQ(a.kind(), w.kind) << a.raw;
  EXPECT_TRUE(a.body["error"].is_string() && !a.body["error"].get<std::string>().empty());
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(Operator().Get("/files/UsersNew/victim").raw, pictureBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, AccessRefusal,
    ::testing::Values(
        Write{"AnotherDevicesScore", "PUT", "/db/UsersNew/victim/Score.json", "999", 403, "forbidden"},
        Write{"AnotherDevicesRecord", "PUT", "/db/UsersNew/victim.json", R"({"Name":"pwned"})", 403, "forbidden"},
        Write{"AnotherDevicesRecordRemoved", "DELETE", "/db/UsersNew/victim.json", "", 403, "forbidden"},
        Write{"PushIntoAnotherRecord", "POST", "/db/UsersNew/victim.json", "1", 403, "forbidden"},
        Write{"AnotherDevicesPhoto", "PUT", "/files/UsersNew/victim", "EVIL", 403, "forbidden"},
        Write{"AnotherDevicesPhotoRemoved", "DELETE", "/files/UsersNew/victim", "", 403, "forbidden"},
        Write{"FileOutsideOwnPhoto", "PUT", "/files/Other/intruder", "X", 403, "forbidden"},
        Write{"ClearUsersNew", "DELETE", "/db/UsersNew.json", "", 403, "forbidden"},
        Write{"ClearUsersNewByNull", "PUT", "/db/UsersNew.json", "null", 403, "forbidden"},
        Write{"OwnScore", "PUT", "/db/UsersNew/intruder/Score.json", "1000000", 403, "forbidden"},
        Write{"OwnScoreRemoved", "DELETE", "/db/UsersNew/intruder/Score.json", "", 403, "forbidden"},
        Write{"OwnRecordWithAScore", "PUT", "/db/UsersNew/intruder.json", R"({"Name":"Me","Score":5})", 403, "forbidden"},
        Write{"SeedEntry", "PUT", "/db/UsersNew/Top%20Score%201/Score.json", "45", 403, "forbidden"},
        Write{"Winners", "POST", "/db/WinnersNew.json", R"({"Name":"me","Score":1})", 403, "forbidden"},
        Write{"WinnersCleared", "DELETE", "/db/WinnersNew/w1.json", "", 403, "forbidden"},
        Write{"ResetDate", "PUT", "/db/LastResetDate.json", R"("2026-12-21")", 403, "forbidden"},
        Write{"ResetDateRemoved", "DELETE", "/db/LastResetDate.json", "", 403, "forbidden"},
        Write{"ResetClaim", "PUT", "/db/ResetScore.json",
              R"({"IsReset":true,"Monday":"2026-12-21","By":"intruder","At":1,"Stage":"archive"})", 403, "forbidden"},
        Write{"Stage", "PUT", "/db/ResetScore/Stage.json", R"("done")", 403, "forbidden"},
        Write{"ResetFlagSetUp", "PUT", "/db/ResetScore/IsReset.json", "true", 403, "forbidden"},
        Write{"ResetFlagArmed", "PUT", "/db/ResetScore/IsReset.json", "false", 403, "forbidden"},
        Write{"BlockedWithoutToken", "PUT", "/db/Blocked/intruder.json", "true", 403, "forbidden"},
        Write{"UnblockWithoutToken", "DELETE", "/db/Blocked/victim.json", "", 403, "forbidden"},
        Write{"Root", "PUT", "/db/.json", "{}", 403, "forbidden"},
        Write{"ServerPrivate", "PUT", "/db/~server/devices/intruder.json", R"({"hash":"x"})", 403, "forbidden"},
        Write{"OtherTopLevel", "PUT", "/db/Anything.json", "1", 403, "forbidden"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Access, OtherPlayersAddressesAreNeverRead) {
  Caller intruder = Device("intruder");
  Operator().Put("/db/UsersNew/intruder.json", R"({"Name":"Me","Email":"me@example.com","Score":1})");
  const json others = json::parse(R"({"Name":"Vic","Score":7,"Country":"Chile","AvatarIndex":2})");
  EXPECT_EQ(intruder.Get("/db/UsersNew/victim.json").body, others);
  EXPECT_EQ(intruder.Get("/db/UsersNew/victim/Email.json").raw, "null");
  EXPECT_EQ(intruder.Get("/db/UsersNew/victim/BackUpEmail.json").raw, "null");
  EXPECT_EQ(intruder.Get("/db/UsersNew.json").body["victim"], others);
  EXPECT_EQ(intruder.Get("/db/.json").body["UsersNew"]["victim"], others);
  EXPECT_FALSE(intruder.Get("/db/.json").body.contains("~server"));
  Answer top = intruder.Get("/db/UsersNew.json?orderBy=%22Score%22&limitToLast=10");
  ASSERT_EQ(top.body.size(), 2u);
  EXPECT_EQ(top.body[0], json::array({"intruder", {{"Name", "Me"}, {"Email", "me@example.com"}, {"Score", 1}}}));
  EXPECT_EQ(top.body[1], json::array({"victim", others}));
  EXPECT_EQ(top.raw.find("vic@example.com"), std::string::npos);
  EXPECT_EQ(intruder.Get("/db/UsersNew.json?orderBy=%22Email%22&limitToFirst=1").kind(), "forbidden");
  EXPECT_EQ(intruder.Get("/db/UsersNew.json?orderBy=%22BackUpEmail%22").kind(), "forbidden");
  EXPECT_EQ(intruder.Get("/db/UsersNew/victim.json?orderBy=%22%24key%22").raw.find("vic@"), std::string::npos);
  // The operator sees everything.
  EXPECT_EQ(Operator().Get("/db/UsersNew/victim/Email.json").body, "vic@example.com");
  // The server's own data is out of reach, for the operator too.
  EXPECT_EQ(Operator().Get("/db/~server.json").kind(), "forbidden");
  EXPECT_EQ(intruder.Get("/db/~server/devices.json").kind(), "forbidden");
}

TEST_F(Access, TheOperatorWritesAnythingButTheServersOwnData) {
  Caller op = Operator();
  EXPECT_EQ(op.Put("/db/Blocked/victim.json", "true").status, 200);
  EXPECT_EQ(op.Put("/db/UsersNew/victim/Score.json", "0").status, 200);
  EXPECT_EQ(op.Put("/files/UsersNew/victim", "NEW").status, 200);
  // Replacing the whole tree keeps the devices' secrets: the victim still signs in.
  ASSERT_EQ(op.Put("/db/.json", R"({"ResetScore":{"IsReset":false},"Blocked":{"x":true}})").status, 200);
  EXPECT_EQ(Tree(), json::parse(R"({"ResetScore":{"IsReset":false},"Blocked":{"x":true}})"));
  EXPECT_EQ(Device("victim").Get("/db/Blocked.json").body, json::parse(R"({"x":true})"));
  EXPECT_EQ(op.Put("/db/.json", R"({"~server":{"devices":{"x":{"hash":"00"}}}})").kind(), "forbidden");
}

TEST_F(Access, ADeviceWritesItsOwnRecordAndPhotoAndTakesItsMessages) {
  Caller me = Device("me");
  EXPECT_EQ(me.Put("/db/UsersNew/me/Name.json", R"("Me")").status, 200);
  EXPECT_EQ(me.Put("/db/UsersNew/me.json", R"({"Name":"Me","Country":"Chile"})").status, 200);
  // Its score it earns: a record write keeps the stored one, and writes nothing that changes it.
  Operator().Put("/db/UsersNew/me/Score.json", "3");
  EXPECT_EQ(me.Put("/db/UsersNew/me.json", R"({"Name":"Me2","Score":3})").status, 200);
  EXPECT_EQ(me.Put("/db/UsersNew/me.json", R"({"Name":"Me3"})").kind(), "forbidden");
  EXPECT_EQ(me.Delete("/db/UsersNew/me.json").kind(), "forbidden");
  EXPECT_EQ(Tree()["UsersNew"]["me"], json::parse(R"({"Name":"Me2","Score":3})"));
  EXPECT_EQ(me.Put("/files/UsersNew/me", kPngHead).status, 200);
  Operator().Put("/db/Messages/token1/hello.json", R"("Hello")");
  EXPECT_EQ(me.Get("/db/Messages/token1.json").body, json::parse(R"({"hello":"Hello"})"));
  EXPECT_EQ(me.Delete("/db/Messages/token1/hello.json").status, 200);
  EXPECT_EQ(me.Put("/db/Messages/token1/x.json", R"("spam")").kind(), "forbidden");
  // The reset date is the server's, also when it is missing.
  Operator().Delete("/db/LastResetDate.json");
  EXPECT_EQ(me.Put("/db/LastResetDate.json", R"("2026-12-23")").kind(), "forbidden");
  EXPECT_FALSE(Tree().contains("LastResetDate"));
}

// The board's seed entries are the weekly reset's: a device registered under one of their names
// would own that entry, and the reset's holder would write into that device's record.
TEST_F(Access, SeedEntriesCannotBeRegisteredAsDevices) {
  const json before = Tree();
  for (const char* id : {"Top Score 1", "Top Score 3", "Score 4", "Score 16"}) {
    Answer a = Anyone().Post("/devices", json{{"device", id}}.dump());
    EXPECT_EQ(a.kind(), "forbidden") << id << ": " << a.raw;
  }
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(Anyone().Post("/devices", R"({"device":"Score 17"})").status, 201);
}

}  // namespace
