// The networked backend against a loopback stand-in of the game server: first contact and the
// device's secret, the tree with queries and transactions that retry on 412, the server's errors
// as the game's kinds, and a server that is not there or never answers.
#include "fixtures/fake_game_server.h"
#include "fixtures/remove_tree.h"
#include "platform/backend/remote_backend.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/storage/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Every backend the fixture sets up uses this one id, so a secret kept by one backend can be found
// again by the next and looked up on the fake server.
constexpr const char* kDevice = "0b5c2f1e-7a4d-4c1b-9e2f-3a6b8c9d0e1f";

// Each test gets its own data folder and its own fake server. A "later run" of the game is
// imitated by building a second RemoteBackend on the same folder.
class RemoteBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (fs::path(TWINPIX_BINARY_DIR) / "test-tmp" / "remote" / info->name()).string();
    // The folder is emptied first: a device_secret left by an earlier run of the same test would
    // turn a first contact into a later one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Log::SetConsoleEnabled(false);
  }
  void TearDown() override {
    // The backend goes before its folder, because its dataDir points there.
    backend_.reset();
    RemoveTreeWhenFree(dir_);
  }

  RemoteBackendOptions Options(const std::string& url) const {
    RemoteBackendOptions o;
    o.baseUrl = url;
    o.deviceId = kDevice;
    o.dataDir = dir_;
    // Both timeouts lie far below the 20 s that Wait allows by default, so a request that times
    // out ends as an answer from the backend and not as a failed Wait.
    o.connectTimeoutS = 2;
    o.totalTimeoutS = 3;
    return o;
  }
  // A registered device's services.
  const BackendServices& Connected() {
    backend_ = std::make_unique<RemoteBackend>(Options(server_.BaseUrl()));
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    // After a failed connect the test therefore goes on with the services as they are.
    EXPECT_EQ(Wait(backend_->Connect()).Result(), "available");
    return backend_->Services();
  }

  // The HTTP client answers through the main-thread queue: this thread is the main thread here.
  template <class T>
  static BackendTask<T> Wait(BackendTask<T> task, double seconds = 20) {
    // Wait polls and drains by turns. Without the Drain call an answer queued for this thread
    // would never be delivered, and the loop would run to its deadline. On a timeout the failure
    // is recorded and the unfinished task is still returned, so callers go on to read it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      MainThreadQueue::Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(task.IsCompleted());
    return task;
  }

  std::string dir_;
  FakeGameServer server_;
  // Declared after server_ and so destroyed before it, should TearDown not have reset it already.
  std::unique_ptr<RemoteBackend> backend_;
};

TEST_F(RemoteBackendTest, FirstContactKeepsTheSecretPrivateAndSendsItWithEveryRequest) {
  // Capturing starts before the connect, so that lines logged while registering are searched for
  // the secret too.
  LogCapture log;
  Connected();
  const std::string secret = server_.SecretOf(kDevice);
  ASSERT_FALSE(secret.empty());
  const fs::path file = fs::path(dir_) / "device_secret";
  EXPECT_EQ(Paths::ReadAllText(file.string()), secret + "\n");
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type; 0600 means that the owner alone
  // may read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An analytics event goes out ahead of the write issued after it.
  backend_->Services().analytics->Send("level_started", {{"level_count", -3}});
  // Only the write is waited for. The analytics event issued before it must therefore be the last
  // request but one once the write has succeeded.
  ASSERT_TRUE(Wait(backend_->Services().DatabaseRoot().Child("UsersNew").Child(kDevice).Child("Score").SetValue(3))
                  .IsSucceeded());
  const auto seen = server_.Requests();
  // Guards the size() - 2 below, which would wrap round to a huge index with fewer than two
  // requests.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2].target, "/analytics");
  // The braces spell an "events" array holding one object, which has a name and its params.
  EXPECT_EQ(json::parse(seen[seen.size() - 2].body),
            (json{{"events", {{{"name", "level_started"}, {"params", {{"level_count", -3}}}}}}}));
  // A later run reads the file and asks for no secret again.
  backend_ = std::make_unique<RemoteBackend>(Options(server_.BaseUrl()));
  EXPECT_EQ(Wait(backend_->Connect()).Result(), "available");
  int registrations = 0;
  for (const auto& r : server_.Requests()) {
    // Registering is what yields the secret, so this request is left out of the header checks and
    // only counted. The list covers both backends, so a count of 1 shows that the second one did
    // not register.
    if (r.target == "/devices") {
      ++registrations;
      continue;
    }
    EXPECT_EQ(r.device, kDevice) << r.target;
    EXPECT_EQ(r.authorization, "Device " + secret) << r.target;
  }
  EXPECT_EQ(registrations, 1);
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

TEST_F(RemoteBackendTest, SecretTroubleIsToldOrMended) {
  // The server knows the device, the folder has no secret: a clear error, and not available.
  server_.AddDevice(kDevice, "held-elsewhere");
  LogCapture log;
  backend_ = std::make_unique<RemoteBackend>(Options(server_.BaseUrl()));
  const std::string answer = Wait(backend_->Connect()).Result();
  // rfind with position 0 can match only at the start, which makes this a "starts with" test; the
  // reason after the prefix is left free.
  EXPECT_EQ(answer.rfind("unavailable: ", 0), 0u) << answer;
  EXPECT_NE(answer.find("device_secret"), std::string::npos) << answer;
  EXPECT_TRUE(log.Contains("already holds a secret for device " + std::string(kDevice)));
  // A refused registration must leave no file behind, or the next run would take its content for a
  // valid secret.
  EXPECT_FALSE(fs::exists(fs::path(dir_) / "device_secret"));

  // A server that started afresh no longer knows the kept secret: the device asks for a new one.
  server_.ForgetDevices();
  // The folder still has no secret and the server no longer knows the device, so this is a plain
  // first registration.
  Connected();
  const std::string first = server_.SecretOf(kDevice);
  server_.ForgetDevices();
  // Now the opposite case: the folder holds the first secret, which the server has just forgotten.
  // Connect has to register again and replace the file's content, as the last check shows.
  backend_ = std::make_unique<RemoteBackend>(Options(server_.BaseUrl()));
  EXPECT_EQ(Wait(backend_->Connect()).Result(), "available");
  const std::string second = server_.SecretOf(kDevice);
  EXPECT_FALSE(second.empty());
  EXPECT_NE(second, first);
  EXPECT_EQ(Paths::ReadAllText((fs::path(dir_) / "device_secret").string()), second + "\n");
}

TEST_F(RemoteBackendTest, TreeReadsWritesAndQueriesInTheirOrder) {
  auto root = Connected().DatabaseRoot();
  auto users = root.Child("UsersNew");
  // Issued one after another without waiting: they land in that order.
  users.Child("Top Score 1").SetValue(json{{"Score", 45}, {"Name", "Brivo"}});
  users.Child("b").SetValue(json{{"Score", 7}});
  users.Child("a").SetValue(json{{"Score", 7}});
  users.Child("c").SetValue(json{{"Score", 1}});
  // Overwrites part of the value set just before. The 2 found below proves the order: had this
  // write landed first, the whole-node write would have put the 1 back.
  users.Child("c").Child("Score").SetValue(2);
  users.Child("gone").SetValue(1);
  // The only wait in this series. Because requests land in order, the success of this last one
  // means that the earlier ones are done too.
  ASSERT_TRUE(Wait(users.Child("gone").RemoveValue()).IsSucceeded());

  const auto whole = Wait(users.GetValue()).Result();
  EXPECT_EQ(whole.Value(), (json{{"Top Score 1", {{"Score", 45}, {"Name", "Brivo"}}},
                                 {"a", {{"Score", 7}}},
                                 {"b", {{"Score", 7}}},
                                 {"c", {{"Score", 2}}}}));
  EXPECT_EQ(whole.Key(), "UsersNew");
  // A missing node is a successful read whose snapshot does not exist, not an error.
  EXPECT_EQ(Wait(root.Child("Nothing/here").GetValue()).Result().Exists(), false);

  // The scores are c 2, a 7, b 7 and Top Score 1 45. The last three leave out c, and the tie
  // between a and b is settled by key, although b was written first.
  const auto top = Wait(users.OrderByChild("Score").LimitToLast(3).GetValue()).Result();
  std::vector<std::string> keys;
  for (const auto& c : top.Children()) keys.push_back(c.Key());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "Top Score 1"}));
  // A snapshot's Child takes a path of several levels, with blanks in the key left as they are.
  EXPECT_EQ(top.Child("Top Score 1/Name").Value(), "Brivo");
  const auto first = Wait(users.OrderByKey().LimitToFirst(2).GetValue()).Result();
  ASSERT_EQ(first.ChildrenCount(), 2u);
  // Keys are ordered by character code, so the capital T comes before the small a.
  EXPECT_EQ(first.Children()[0].Key(), "Top Score 1");

  // The key with a blank went out encoded; the query as quoted JSON.
  bool encoded = false, quoted = false;
  for (const auto& r : server_.Requests()) {
    // The comparison binds tighter than |=, so one matching request is enough to set the flag for
    // good.
    encoded |= r.target == "/db/UsersNew/Top%20Score%201.json";
    quoted |= r.target == "/db/UsersNew.json?orderBy=%22Score%22&limitToLast=3";
  }
  EXPECT_TRUE(encoded && quoted);

  // Pushed keys come in creation order.
  auto w1 = root.Child("WinnersNew").Push(), w2 = root.Child("WinnersNew").Push();
  // Both keys are made with no pause between them, so their order must hold even for pushes that
  // close together.
  EXPECT_LT(w1.Key(), w2.Key());
}

TEST_F(RemoteBackendTest, TransactionRunsAgainOnWhatAnotherWriterLeft) {
  auto flag = Connected().DatabaseRoot().Child("ResetScore");
  server_.SetTree({{"ResetScore", {{"IsReset", false}}}});
  int interferences = 0;
  server_.BeforeConditionalPut([&](json& tree) {
    // Two other writers get there first, each bumping a counter.
    if (interferences < 2) tree["ResetScore"]["Other"] = ++interferences;
  });
  int runs = 0;
  std::vector<json> seen;
  const auto t = Wait(flag.RunTransaction([&](MutableData& d) {
    ++runs;
    seen.push_back(d.Value());
    json v = d.Value();
    if (v.value("IsReset", true)) return TransactionStep::Abort;
    v["IsReset"] = true;
    d.SetValue(v);
    return TransactionStep::Commit;
  }));
  ASSERT_TRUE(t.IsSucceeded()) << t.Error().message;
  EXPECT_TRUE(t.Result().committed);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(seen[1]["Other"], 1);
  EXPECT_EQ(seen[2]["Other"], 2);
  EXPECT_EQ(server_.Tree()["ResetScore"], (json{{"IsReset", true}, {"Other", 2}}));
  EXPECT_EQ(t.Result().snapshot.Value(), (json{{"IsReset", true}, {"Other", 2}}));
  // Each run after a refusal reads the value afresh, as the refusal's copy is old after the wait.
  int conditional = 0, reads = 0;
  for (const auto& r : server_.Requests()) {
    conditional += !r.ifMatch.empty();
    reads += r.method == "GET" && r.target == "/db/ResetScore.json";
  }
  EXPECT_EQ(conditional, 3);
  EXPECT_EQ(reads, 3);

  // A second claim finds it taken and writes nothing.
  const auto again = Wait(flag.RunTransaction([](MutableData& d) {
    return d.Value().value("IsReset", false) ? TransactionStep::Abort : TransactionStep::Commit;
  }));
  ASSERT_TRUE(again.IsSucceeded());
  EXPECT_FALSE(again.Result().committed);

  // A value that never stands still: the store's attempt count, then a failure, nothing written.
  server_.BeforeConditionalPut([](json& tree) { tree["ResetScore"]["Monday"] = tree["ResetScore"].value("Monday", 0) + 1; });
  runs = 0;
  const auto busy = Wait(flag.Child("Monday").RunTransaction([&](MutableData& d) {
    ++runs;
    d.SetValue("2026-12-28");
    return TransactionStep::Commit;
  }));
  EXPECT_TRUE(busy.IsFaulted());
  EXPECT_EQ(busy.Error().kind, BackendErrorKind::Storage);
  EXPECT_EQ(runs, 25);
  EXPECT_EQ(server_.Tree()["ResetScore"]["Monday"], 25);
}

TEST_F(RemoteBackendTest, ServerErrorsBecomeTheGamesKinds) {
  const auto& b = Connected();
  auto files = b.StorageRoot().Child("UsersNew").Child(kDevice);
  ASSERT_TRUE(Wait(files.PutBytes(Bytes(1000, 7))).IsSucceeded());
  // A cap equal to the object's size is still allowed; the case with 999 below is one byte too
  // small.
  EXPECT_EQ(Wait(files.GetBytes(1000)).Result(), Bytes(1000, 7));
  ASSERT_TRUE(Wait(b.auth->CreateAccount("ann@example.com", "secret-1")).IsSucceeded());

  // The request sits in a function so that it is sent when its turn comes in the loop, not while
  // the table is being built.
  struct Case {
    const char* what;
    std::function<BackendError()> run;
    BackendErrorKind kind;
  };
  // A generic lambda, as the cases yield tasks of different result types and only the error
  // matters here.
  auto err = [](auto task) { return Wait(task).Error(); };
  // Several cases rest on the set-up above: the 1000 byte picture for the cap, and Ann's account
  // for the taken address and the wrong password. The upload of 262145 bytes is one more than the
  // 262144 used as a read cap elsewhere.
  const Case cases[] = {
      {"missing picture", [&] { return err(b.StorageRoot().Child("UsersNew/none").GetBytes(262144)); },
       BackendErrorKind::ObjectNotFound},
      {"picture above the cap", [&] { return err(files.GetBytes(999)); }, BackendErrorKind::ObjectTooLarge},
      {"upload above the limit", [&] { return err(files.PutBytes(Bytes(262145, 1))); },
       BackendErrorKind::InvalidArgument},
      {"operator's node", [&] { return err(b.DatabaseRoot().Child("Blocked").Child(kDevice).SetValue(true)); },
       BackendErrorKind::PermissionDenied},
      {"refused key, never sent", [&] { return err(b.DatabaseRoot().Child("a.b").SetValue(1)); },
       BackendErrorKind::InvalidArgument},
      {"file path leaving its folder", [&] { return err(b.StorageRoot().Child("UsersNew/../x").PutBytes({1})); },
       BackendErrorKind::InvalidArgument},
      {"taken address", [&] { return err(b.auth->CreateAccount("ann@example.com", "secret-1")); },
       BackendErrorKind::EmailAlreadyInUse},
      {"short password", [&] { return err(b.auth->CreateAccount("bo@example.com", "abc")); },
       BackendErrorKind::WeakPassword},
      {"no address", [&] { return err(b.auth->SignIn("nobody", "secret-1")); }, BackendErrorKind::InvalidEmail},
      {"wrong password", [&] { return err(b.auth->SignIn("ann@example.com", "secret-2")); },
       BackendErrorKind::InvalidCredentials},
  };
  for (const auto& c : cases) {
    const BackendError e = c.run();
    EXPECT_EQ(e.kind, c.kind) << c.what << ": " << e.message;
    EXPECT_FALSE(e.message.empty()) << c.what;
  }
  // The key with a dot is refused on the client, so no request may show it in its path.
  for (const auto& r : server_.Requests()) EXPECT_EQ(r.target.find("a.b"), std::string::npos);

  const auto signedIn = Wait(b.auth->SignIn("ann@example.com", "secret-1"));
  ASSERT_TRUE(signedIn.IsSucceeded());
  EXPECT_EQ(b.auth->CurrentUser()->uid, signedIn.Result().uid);

  // A server going down mid-run: every kind of request fails as Unavailable with its message.
  server_.FailAfter(0);
  const auto down = Wait(b.DatabaseRoot().Child("UsersNew").GetValue());
  EXPECT_EQ(down.Error().kind, BackendErrorKind::Unavailable);
  EXPECT_EQ(down.Error().message, "the server is going down");
  EXPECT_EQ(Wait(files.GetBytes(262144)).Error().kind, BackendErrorKind::Unavailable);
}

TEST_F(RemoteBackendTest, RemoteConfigurationFetchesActivatesAndThrottles) {
  // Prize1 is 2^32 + 100, so a reader that cut it to 32 bits would return 100 and fail the check
  // below.
  server_.SetConfig({{"Prize1", 4294967396LL}, {"UPDATE", "1.2.0"}, {"UPDATEINT", 1.23}});
  auto options = Options(server_.BaseUrl());
  options.fetchLimit = 2;
  backend_ = std::make_unique<RemoteBackend>(options);
  ASSERT_EQ(Wait(backend_->Connect()).Result(), "available");
  auto config = backend_->Services().remoteConfig;
  ASSERT_TRUE(Wait(config->Fetch(0)).IsSucceeded());
  EXPECT_EQ(config->GetInt64("Prize1"), 0) << "not active before Activate";
  EXPECT_TRUE(Wait(config->Activate()).Result());
  EXPECT_EQ(config->GetInt64("Prize1"), 4294967396LL);
  EXPECT_EQ(config->GetString("UPDATE"), "1.2.0");
  EXPECT_DOUBLE_EQ(config->GetDouble("UPDATEINT"), 1.23);
  // A key the server never gave reads as 0.
  EXPECT_EQ(config->GetInt64("Prize2"), 0);

  // The second fetch uses up the limit of 2, so the third is the one that gets throttled.
  ASSERT_TRUE(Wait(config->Fetch(0)).IsSucceeded());
  const auto third = Wait(config->Fetch(0));
  EXPECT_EQ(third.Error().kind, BackendErrorKind::Throttled);
  EXPECT_EQ(config->LastFetch().status, FetchStatus::Throttled);
  EXPECT_GT(config->LastFetch().throttledEndMs, 0);
  int asked = 0;
  for (const auto& r : server_.Requests()) asked += r.target == "/config";
  EXPECT_EQ(asked, 2) << "a throttled fetch does not reach the server";
}

TEST_F(RemoteBackendTest, ServerNotThereOrSilentAnswersUnavailableInTime) {
  SilentServer silent;
  struct Case {
    const char* what;
    std::string url;
  } cases[] = {{"closed port", "http://127.0.0.1:" + std::to_string(ClosedPort())}, {"silent", silent.BaseUrl()}};
  for (const auto& c : cases) {
    auto options = Options(c.url);
    // One second for the whole request leaves ample room under the 5 s bound checked below.
    options.totalTimeoutS = 1;
    RemoteBackend backend(options);
    const auto start = std::chrono::steady_clock::now();
    const auto answer = Wait(backend.Connect(), 10);
    // Connect succeeds as a task even with no server; the failure is told in the answer's text, so
    // callers must look at the string.
    ASSERT_TRUE(answer.IsSucceeded()) << c.what;
    EXPECT_EQ(answer.Result().rfind("unavailable: ", 0), 0u) << c.what << ": " << answer.Result();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
    // The services can be used after a failed connect, and their requests fail with a kind instead
    // of hanging.
    const auto read = Wait(backend.Services().DatabaseRoot().Child("UsersNew").GetValue(), 10);
    EXPECT_EQ(read.Error().kind, BackendErrorKind::Unavailable) << c.what;
    EXPECT_FALSE(fs::exists(fs::path(dir_) / "device_secret"));
  }
}

}  // namespace

// At quit the writes already issued land (a transaction's write after its read too, and one
// waiting to try again after losing to another writer), as with the embedded backend; a server
// that never answers holds the quit for about 2 s at most.
TEST_F(RemoteBackendTest, QuitLetsIssuedWritesLandAndGivesUpOnASilentServer) {
  auto root = Connected().DatabaseRoot();
  // Another writer bumps "other" before each of the first conditional writes: the first is the
  // count's, the next eight refuse the transaction on "other", whose waits then grow well past
  // the short look for quiet lanes that quit takes.
  int interferences = 0;
  server_.BeforeConditionalPut([&](json& tree) {
    if (interferences++ < 9) tree["other"] = interferences;
  });
  for (int i = 0; i < 20; ++i) root.Child("UsersNew").Child("p" + std::to_string(i)).Child("Score").SetValue(i);
  for (const char* key : {"count", "other"}) {
    root.Child(key).RunTransaction([](MutableData& d) {
      d.SetValue(d.Value().is_number() ? d.Value().get<int>() + 1 : 1);
      return TransactionStep::Commit;
    });
  }
  backend_.reset();  // no frame runs from here
  const json tree = server_.Tree();
  EXPECT_EQ(tree["UsersNew"].size(), 20u) << tree.dump();
  EXPECT_EQ(tree["count"], 1);
  EXPECT_EQ(tree["other"], 10);

  SilentServer silent;
  auto opts = Options(silent.BaseUrl());
  opts.deviceSecret = "s";
  backend_ = std::make_unique<RemoteBackend>(opts);
  backend_->Services().DatabaseRoot().Child("x").SetValue(1);
  LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  backend_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(log.Has(LogLevel::Warning, "backend: requests to the server still open at quit were dropped"));
}
