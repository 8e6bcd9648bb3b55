#pragma once
// The completion thread of the embedded backend: runs posted jobs one at a time, in the order
// posted. Destroying it runs what is still queued, then stops. While a --fast frame runs
// (FrameGate) it starts nothing new: what the frame posts starts when the frame is over.
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class BackendWorker {
 public:
  BackendWorker();
  ~BackendWorker();
  BackendWorker(const BackendWorker&) = delete;
  BackendWorker& operator=(const BackendWorker&) = delete;

  // Thread-safe.
  void Post(std::function<void()> job);

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;  // shared with the thread, which may outlive this object
  uint64_t gateListener_ = 0;
  std::thread thread_;
};
