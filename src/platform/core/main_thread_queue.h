#pragma once
// Work posted from any thread, run on the main thread at the start of the next frame.
#include <functional>
#include <mutex>
#include <vector>

class MainThreadQueue {
 public:
  // Thread-safe. The task runs on the main thread during the next Engine::Tick.
  static void Post(std::function<void()> task);
  // Main thread only: runs everything posted so far (tasks posted while draining run next time).
  static void Drain();
  // Number of tasks waiting; for tests.
  static size_t Pending();

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
  };
  // Never destroyed: a worker thread may still post while the process exits.
  static State& state();
};
