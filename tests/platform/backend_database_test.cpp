/*
 * Drives the embedded backend's tree database through its public references: completion delivery,
 * reads, queries, pushes, refused input and competing transactions. Each test opens a store in the
 * folder prepared by the fixture, starts operations on references and looks at the finished tasks.
 * Wait polls a task until it completes, so most checks need no callback. The first test instead
 * pumps MainThreadQueue itself, because a main-thread continuation runs when that queue is
 * drained.
 */
#include "backend_fixture.h"
#include "platform/backend/embedded_backend.h"
#include "platform/core/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using json = nlohmann::json;

namespace {

// Keeps the order of Children(), so comparing the result with a list checks sorting as well as
// membership.
std::vector<std::string> Keys(const DataSnapshot& s) {
  std::vector<std::string> out;
  for (const auto& c : s.Children()) out.push_back(c.Key());
  return out;
}

TEST_F(BackendTest, CompletionsReachTheMainThreadThroughTheQueue) {
  auto root = Open().DatabaseRoot();
  const auto mainThread = std::this_thread::get_id();
  MainThreadQueue::Drain();

  // Writes issued in a row are applied in that order; the read after them sees the last.
  auto score = root.Child("UsersNew").Child("dev1").Child("Score");
  // The write tasks are not waited for. The read below can yield 20 only if it runs behind the
  // last of them.
  for (int i = 1; i <= 20; ++i) score.SetValue(i);
  std::atomic<bool> workerRan{false};
  bool mainRan = false;
  int seen = 0;
  auto read = score.GetValue();
  read.ContinueWith([&](const BackendTask<DataSnapshot>& t) {
    workerRan.store(std::this_thread::get_id() != mainThread);
  });
  // This callback belongs on the test's own thread, so mainRan and seen are plain variables, while
  // workerRan is set from another thread and is atomic.
  read.ContinueOnMainThread([&](const BackendTask<DataSnapshot>& t) {
    mainRan = std::this_thread::get_id() == mainThread;
    seen = t.Result().Value().get<int>();
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Zero means the callback has not run, which works because the smallest value written is 1. The
  // deadline turns a lost callback into failed expectations instead of a hang.
  while (seen == 0 && std::chrono::steady_clock::now() < until) {
    MainThreadQueue::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(mainRan);
  EXPECT_TRUE(workerRan.load());
  EXPECT_EQ(seen, 20);

  // Attached after completion: at once, on the attaching thread.
  bool late = false;
  read.ContinueWith([&](const BackendTask<DataSnapshot>&) { late = std::this_thread::get_id() == mainThread; });
  EXPECT_TRUE(late);
}

TEST_F(BackendTest, ReferencesQueriesAndSnapshots) {
  auto root = Open().DatabaseRoot();
  auto users = root.Child("UsersNew");
  Wait(users.Child("a").SetRawJsonValue(R"({"Name":"Ann","Score":5,"Email":"a@x"})"));
  Wait(users.Child("b/Score").SetValue(9));
  Wait(users.Child("c").SetValue(json{{"Name", "Cy"}, {"Score", 5}}));
  Wait(users.Child("Top Score 1").SetValue(json{{"Name", "Seed"}, {"Score", 1}}));

  const auto own = Wait(users.Child("a").GetValue());
  ASSERT_TRUE(own.IsSucceeded());
  EXPECT_TRUE(own.Result().Exists());
  EXPECT_EQ(own.Result().Key(), "a");
  // Compared after parsing, so key order and spacing in the returned text do not matter.
  EXPECT_EQ(json::parse(own.Result().GetRawJsonValue()), (json{{"Name", "Ann"}, {"Score", 5}, {"Email", "a@x"}}));
  EXPECT_EQ(own.Result().Child("Name").Value(), "Ann");

  const auto missing = Wait(users.Child("nobody").GetValue());
  EXPECT_FALSE(missing.Result().Exists());
  EXPECT_EQ(missing.Result().GetRawJsonValue(), "");

  const auto top = Wait(users.OrderByChild("Score").LimitToLast(3).GetValue());
  // The scores are a 5, b 9, c 5 and Top Score 1 1. The last three in ascending order drop the 1,
  // and the tie at 5 is settled by key.
  EXPECT_EQ(Keys(top.Result()), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(top.Result().Children()[2].Child("Score").Value(), 9);
  const auto first = Wait(users.OrderByKey().LimitToFirst(2).GetValue());
  // Keys compare by character code, so the capital T comes before the lowercase a.
  EXPECT_EQ(Keys(first.Result()), (std::vector<std::string>{"Top Score 1", "a"}));

  // Pushed children come back in the order pushed.
  auto winners = root.Child("WinnersNew");
  std::vector<std::string> pushed;
  for (int i = 0; i < 5; ++i) {
    auto ref = winners.Push();
    pushed.push_back(ref.Key());
    // Scores fall from 10 to 6 as the keys are made, so sorting by value would give the reverse of
    // the expected list.
    ref.Child("Score").SetValue(10 - i);
  }
  EXPECT_EQ(Keys(Wait(winners.GetValue()).Result()), pushed);

  // A refused key fails with its own kind and leaves the tree as it was.
  const json before = Wait(root.GetValue()).Result().Value();
  for (const char* bad : {"UsersNew/a.b", "UsersNew/$x", "UsersNew//x", "a[1]"}) {
    const auto w = Wait(root.Child(bad).SetValue(1));
    EXPECT_TRUE(w.IsFaulted()) << bad;
    EXPECT_EQ(w.Error().kind, BackendErrorKind::InvalidArgument) << bad;
  }
  EXPECT_EQ(Wait(root.Child("x").SetRawJsonValue("{not json")).Error().kind, BackendErrorKind::InvalidArgument);
  EXPECT_EQ(Wait(users.OrderByChild("a/b").GetValue()).Error().kind, BackendErrorKind::InvalidArgument);
  EXPECT_EQ(Wait(root.GetValue()).Result().Value(), before);

  // An update that throws fails its task instead of leaving it pending.
  auto thrown = Wait(root.Child("x").RunTransaction([](MutableData&) -> TransactionStep {
    // The lambda has no return statement, hence its explicit return type. The exception's text
    // becomes the task's error message.
    throw std::runtime_error("update gave up");
  }));
  EXPECT_TRUE(thrown.IsFaulted());
  EXPECT_EQ(thrown.Error().message, "update gave up");

  Wait(users.Child("a").RemoveValue());
  EXPECT_FALSE(Wait(users.Child("a/Name").GetValue()).Result().Exists());
}

// Two devices on one store claim the weekly reset at once: exactly one claim succeeds.
TEST_F(BackendTest, TwoClientsRacingForAClaimHaveOneWinner) {
  auto first = Open();
  // Kept in a local, because calling Open again would replace the fixture's backend instead of
  // adding a second one on the folder.
  auto second = OpenEmbeddedBackend(dir_, FastOptions());
  auto claim = [](MutableData& data) {
    // A missing value reads as null, which also differs from false, so a claim needs an explicit
    // false to start from.
    if (data.Value() != false) return TransactionStep::Abort;
    data.SetValue(true);
    return TransactionStep::Commit;
  };
  for (int round = 0; round < 20; ++round) {
    Wait(first.DatabaseRoot().Child("ResetScore/IsReset").SetValue(false));
    auto a = first.DatabaseRoot().Child("ResetScore/IsReset").RunTransaction(claim);
    auto b = second.DatabaseRoot().Child("ResetScore/IsReset").RunTransaction(claim);
    Wait(a);
    Wait(b);
    // Aborting is a normal outcome: the loser's task succeeds too, with committed false and a
    // snapshot showing the winner's true.
    ASSERT_TRUE(a.IsSucceeded() && b.IsSucceeded());
    EXPECT_EQ(int(a.Result().committed) + int(b.Result().committed), 1) << "round " << round;
    EXPECT_EQ(a.Result().snapshot.Value(), true);
    EXPECT_EQ(b.Result().snapshot.Value(), true);
  }
}

}  // namespace
