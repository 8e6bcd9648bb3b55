// The picture pool: threads start as work waits, every task of a batch runs once, and background
// work is done beside shown work.
#include "content/picture_store_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "content/content_fixture.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/pending_work.h"

namespace content_test {
namespace {

TEST(PictureStoreWorkerTest, BatchRunsEveryTaskOnceAndThreadsStartOnlyForWork) {
  PictureStoreWorker pool(4);
  EXPECT_EQ(pool.StartedThreads(), 0);
  for (size_t n : {size_t{1}, size_t{3}, size_t{50}}) {
    std::vector<std::atomic<int>> runs(n);
    std::atomic<int> inParallel{0}, most{0};
    pool.ForEach(n, [&](size_t i) {
      const int now = ++inParallel;
      for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++runs[i];
      --inParallel;
    });
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i << " of " << n;
    if (n == 50) EXPECT_GT(most.load(), 1) << "the batch ran side by side";
  }
  EXPECT_LE(pool.StartedThreads(), 4);

  // A background job is stored and answered on the main thread.
  fs::path dir = fs::temp_directory_path() / ("twinpix_pool_" + std::to_string(::getpid()));
  PictureStoreWorker::Job job;
  job.body = Jpeg(16, 12);
  job.directoryPath = (dir / "Anime" / "Copy").string();
  job.filePath = job.directoryPath + "/3.jpg";
  job.keepImage = false;
  bool answered = false;
  PictureStoreWorker::Result result;
  pool.Submit(
      job,
      [&](PictureStoreWorker::Result r) {
        result = std::move(r);
        answered = true;
      },
      PictureStoreWorker::Lane::Background);
  // Held until its answer is in the main-thread queue, so a --fast frame waits for it.
  EXPECT_TRUE(PendingWork::WaitIdle(10));
  EXPECT_EQ(MainThreadQueue::Pending(), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    MainThreadQueue::Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(answered);
  EXPECT_EQ(result.outcome, PictureStoreWorker::Outcome::Stored);
  EXPECT_TRUE(result.image.rgba.empty()) << "not kept when not asked for";
  EXPECT_TRUE(result.stamp.valid);
  EXPECT_EQ(result.stamp, FileStamp::Of(job.filePath));
  EXPECT_LE(pool.StartedThreads(), 4 + 3);

  // Jobs a closing pool drops, or stops halfway, are held no longer.
  {
    PictureStoreWorker closing(1);
    for (int i = 0; i < 4; ++i) closing.Submit(job, [](PictureStoreWorker::Result) {}, PictureStoreWorker::Lane::Shown);
  }
  EXPECT_EQ(PendingWork::Count(), 0);
  MainThreadQueue::Drain();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The pool takes its size from the CPUs the process may use, not from the machine's count.
TEST(PictureStoreWorkerTest, SizedFromTheCpusThisProcessMayUse) {
  const int all = PictureStoreWorker::UsableCpus();
  ASSERT_GE(all, 1);
  EXPECT_LE(all, int(std::thread::hardware_concurrency()));
  for (int cpus : {1, 2, 6}) {
    SCOPED_TRACE(std::to_string(cpus) + " CPUs");
    HeldToCpus held(cpus);
    if (!held.ok) continue;  // a smaller machine
    EXPECT_EQ(PictureStoreWorker::UsableCpus(), cpus);
    PictureStoreWorker pool;
    EXPECT_EQ(pool.Threads(), std::max(2, cpus - 1));
    EXPECT_EQ(pool.BackgroundThreads(), std::max(1, cpus - 2));
  }
  EXPECT_EQ(PictureStoreWorker::UsableCpus(), all);
}

}  // namespace
}  // namespace content_test
