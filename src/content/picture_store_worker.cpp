#include "content/picture_store_worker.h"

#include <algorithm>
#include <span>
#include <utility>

#include "platform/core/main_thread_queue.h"
#include "platform/storage/paths.h"

PictureStoreWorker::Result PictureStoreWorker::Store(const Job& job, const std::atomic<bool>* stop) {
  Result r;
  auto stopped = [&] {
    if (!stop || !stop->load()) return false;
    r = {};
    r.outcome = Outcome::Stopped;
    r.message = "stopped";
    return true;
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(job.body.data());
  try {
    r.image = DecodeImage(bytes, job.body.size(), job.maxPixels, stop);
  } catch (const std::exception& e) {
    if (stopped()) return r;
    r.outcome = Outcome::NotAPicture;
    r.message = e.what();
    return r;
  }
  try {
    if (stopped()) return r;
    if (!Paths::DirectoryExists(job.directoryPath)) Paths::CreateDirectory(job.directoryPath);
    if (job.storeOriginalBytes) {
      Paths::WriteAllBytesAtomic(job.filePath, std::span<const uint8_t>(bytes, job.body.size()));
    } else {
      std::vector<uint8_t> png = EncodePng(r.image, job.pngLevel, stop);
      if (stopped()) return r;
      Paths::WriteAllBytesAtomic(job.filePath, png);
    }
  } catch (const std::exception& e) {
    if (stopped()) return r;
    r.outcome = Outcome::SaveFailed;
    r.message = e.what();
    r.image = {};
  }
  return r;
}

int PictureStoreWorker::DefaultThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, 4);
}

PictureStoreWorker::PictureStoreWorker(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Run(); });
}

PictureStoreWorker::~PictureStoreWorker() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;  // running jobs see it at their next row
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void PictureStoreWorker::Submit(Job job, Done done) {
  {
    std::lock_guard<std::mutex> lock(m_);
    queue_.push_back(Task{std::move(job), std::move(done)});
  }
  wake_.notify_one();
}

void PictureStoreWorker::Run() {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(m_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    Result result = Store(task.job, &stopping_);
    if (result.outcome == Outcome::Stopped) return;
    result.hold = std::move(task.job.hold);
    task.job = {};  // the downloaded bytes are not needed any more
    MainThreadQueue::Post([done = std::move(task.done), result = std::move(result)]() mutable {
      if (done) done(std::move(result));
    });
  }
}
