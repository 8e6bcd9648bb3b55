#pragma once
// In-process work whose answer a --fast frame waits for: a job on the embedded backend's worker, a
// picture being stored, a file:// read, an encode on a thread of its own. The producer takes a
// PendingWork when it queues the work and lets go of it once the answer has been posted to the
// main-thread queue (or the work was dropped), so while none is held everything queued so far has
// reached that queue. Work over a real network takes none: a --fast run does not wait for servers.
//
//   worker.Post([job, held = PendingWork("backend")]() mutable { job(); held.Release(); });
//
// Copies share one hold; it is let go by Release() on any copy or when the last copy goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class PendingWork {
 public:
  PendingWork() = default;  // holds nothing
  // Thread-safe. `what` names the work in the log line of a wait that gave up.
  explicit PendingWork(std::string what);

  // Thread-safe; a second call does nothing.
  void Release();
  bool Held() const;

  // Waits up to `seconds` of real time until no work is held; true when none is.
  static bool WaitIdle(double seconds);
  // Holds counted now, given-up ones excepted.
  static int Count();
  // Stops waiting for the work held now (WaitIdle and Count leave it out) and says what it was:
  // "backend x2, file read"; empty when none was held.
  static std::string GiveUp();

  struct Hold;

 private:
  std::shared_ptr<Hold> hold_;
};

// Under --fast the program also closes this gate while a frame runs. A worker whose jobs must come
// in one order (the embedded backend's) keeps what is posted meanwhile and starts it when the gate
// opens, so its jobs never race the frame that queued them: the answers, and what the store holds,
// come out the same on any machine. Open outside --fast, and whenever no frame runs.
class FrameGate {
 public:
  // Main thread: the program's loop, around each frame.
  static void Close();
  static void Open();  // runs the listeners, in the order they came
  // Thread-safe. A worker checks it under the lock that its listener also takes.
  static bool Closed();
  // `onOpen` runs on the main thread at each Open; it must not call Listen or Unlisten.
  static uint64_t Listen(std::function<void()> onOpen);
  static void Unlisten(uint64_t id);
};
