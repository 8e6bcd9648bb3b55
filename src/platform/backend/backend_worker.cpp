#include "platform/backend/backend_worker.h"

#include "platform/core/log.h"
#include "platform/core/pending_work.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

struct BackendWorker::Queue {
  std::mutex mutex;
  std::condition_variable ready;
  struct Job {
    std::function<void()> run;
    PendingWork held;  // let go once the job, and the answers it posts, are done
  };
  std::deque<Job> jobs;
  // Posted while a --fast frame runs: they start when it is over (FrameGate), in the order posted.
  std::deque<Job> deferred;
  bool stop = false;

  // mutex held.
  void StartDeferred() {
    for (auto& job : deferred) jobs.push_back(std::move(job));
    deferred.clear();
  }
};

BackendWorker::BackendWorker() : queue_(std::make_shared<Queue>()) {
  gateListener_ = FrameGate::Listen([weak = std::weak_ptr<Queue>(queue_)] {
    auto q = weak.lock();
    if (!q) return;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      if (q->deferred.empty()) return;
      q->StartDeferred();
    }
    q->ready.notify_one();
  });
  thread_ = std::thread([q = queue_] {
    while (true) {
      Queue::Job job;
      {
        std::unique_lock<std::mutex> lock(q->mutex);
        q->ready.wait(lock, [&] { return q->stop || !q->jobs.empty(); });
        if (q->jobs.empty()) return;
        job = std::move(q->jobs.front());
        q->jobs.pop_front();
      }
      try {
        job.run();
      } catch (const std::exception& e) {
        Log::Error(std::string("backend: a completion failed: ") + e.what());
      } catch (...) {
        Log::Error("backend: a completion failed");
      }
      job.run = nullptr;
      job.held.Release();
    }
  });
}

BackendWorker::~BackendWorker() {
  FrameGate::Unlisten(gateListener_);
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    queue_->stop = true;
    queue_->StartDeferred();
  }
  queue_->ready.notify_all();
  // The last holder may be a job on the thread itself; the thread then ends on its own.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void BackendWorker::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    Queue::Job held{std::move(job), PendingWork("backend")};
    // Behind what was deferred, even when the gate has just opened and its listener is on its way.
    if (!queue_->stop && (FrameGate::Closed() || !queue_->deferred.empty())) {
      queue_->deferred.push_back(std::move(held));
      return;
    }
    queue_->jobs.push_back(std::move(held));
  }
  queue_->ready.notify_one();
}
