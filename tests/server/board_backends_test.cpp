// The player's place through the game's own board service: the embedded backend over a data
// folder and the game server answer the same board the same way.
#include "server_fixture.h"

#include "platform/backend/embedded_backend.h"
#include "platform/backend/remote_backend.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"

#include <chrono>
#include <thread>

namespace {

// Answers reach the caller through the main-thread queue: this thread is the main thread here.
template <class T>
BackendTask<T> Wait(BackendTask<T> task) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
    MainThreadQueue::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(task.IsCompleted());
  return task;
}

std::string Shown(const BoardAround& a) {
  std::string out = std::to_string(a.players) + " players, rank " + (a.rank ? std::to_string(*a.rank) : "none") + ":";
  for (const BoardRow& r : a.rows)
    out += " [" + std::to_string(r.rank) + " " + r.name + " " + r.country + " " + std::to_string(r.avatarIndex) + " " +
           std::to_string(r.score) + (r.you ? " you" : "") + "]";
  return out;
}

class BoardBackends : public ServerTest {};

TEST_F(BoardBackends, EmbeddedAndServerAnswerThePlaceAlike) {
  Log::SetConsoleEnabled(false);
  Boot();
  json users = json::object();
  const char* names[] = {"Ann", "Bo", "Cy", "Dot", "Eve", "Fay", "Gus", "Hal"};
  for (int i = 0; i < 8; ++i)
    users[std::string("p") + std::to_string(i)] = {{"Name", names[i]}, {"Country", "Chile"}, {"AvatarIndex", i},
                                                    {"Score", 2 + i % 3}, {"Email", "x@example.com"}};
  users["dev one"] = {{"Name", "Me"}, {"Country", "Japan"}, {"AvatarIndex", -1}, {"Score", 3}};
  users["zero"] = {{"Name", "Zed"}, {"Score", 0}};
  ASSERT_EQ(Operator().Put("/db/UsersNew.json", users.dump()).status, 200);

  // The game's client for a device whose id needs %-encoding.
  Device("dev one");
  RemoteBackendOptions o;
  o.baseUrl = "http://127.0.0.1:" + std::to_string(Port());
  o.deviceId = "dev one";
  o.deviceSecret = secrets_["dev one"];
  RemoteBackend remote(o);
  ASSERT_EQ(Wait(remote.Connect()).Result(), "available");

  EmbeddedBackendOptions eo;
  eo.fullSync = false;
  BackendServices embedded = OpenEmbeddedBackend((dir_ / "data").string(), eo);
  ASSERT_TRUE(Wait(embedded.DatabaseRoot().Child("UsersNew").SetValue(users)).IsSucceeded());

  for (const char* device : {"dev one", "p0", "p5", "zero", "nobody"}) {
    SCOPED_TRACE(device);
    auto there = Wait(remote.Services().board->Around(device));
    auto here = Wait(embedded.board->Around(device));
    ASSERT_TRUE(there.IsSucceeded()) << there.Error().message;
    ASSERT_TRUE(here.IsSucceeded()) << here.Error().message;
    EXPECT_EQ(Shown(there.Result()), Shown(here.Result()));
  }
  // 8 players of 2, 3, 4 points and Me with 3: the fours p2 p5, then the threes p1 p4 p7 and Me
  // ("dev one" sorts before "p1"), then the twos.
  EXPECT_EQ(Shown(Wait(embedded.board->Around("dev one")).Result()),
            "9 players, rank 3: [1 Cy Chile 2 4] [2 Fay Chile 5 4] [3 Me Japan -1 3 you] [4 Bo Chile 1 3] "
            "[5 Eve Chile 4 3]");
  EXPECT_EQ(Shown(Wait(embedded.board->Around("zero")).Result()), "9 players, rank none:");
  EXPECT_FALSE(Wait(embedded.board->Around("a/b")).IsSucceeded());
}

}  // namespace
