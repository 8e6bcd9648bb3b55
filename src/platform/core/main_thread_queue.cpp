/*
 * Keeps posted tasks in one mutex-guarded list and runs them in posting order.
 */
#include "platform/core/main_thread_queue.h"

MainThreadQueue::State& MainThreadQueue::state() {
  static State* s = new State;
  return *s;
}

void MainThreadQueue::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().tasks.push_back(std::move(task));
}

void MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Swapping under the lock lets tasks run unlocked, so a task can call Post without
    // deadlocking.
    batch.swap(state().tasks);
  }
  for (auto& t : batch) t();
}

size_t MainThreadQueue::Pending() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().tasks.size();
}
