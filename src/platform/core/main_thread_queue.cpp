#include "platform/core/main_thread_queue.h"

std::mutex MainThreadQueue::mutex_;
std::vector<std::function<void()>> MainThreadQueue::tasks_;

void MainThreadQueue::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
}

void MainThreadQueue::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(tasks_);
  }
  for (auto& t : batch) t();
}

size_t MainThreadQueue::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}
