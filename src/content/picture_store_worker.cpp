#include "content/picture_store_worker.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <utility>

#include "platform/core/main_thread_queue.h"
#include "platform/core/pending_work.h"
#include "platform/storage/paths.h"

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
  s.size = uint64_t(st.st_size);
  s.inode = uint64_t(st.st_ino);
  s.device = uint64_t(st.st_dev);
  s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.valid = true;
  return s;
}

std::string FileStamp::Key(const std::string& path) const {
  return path + '\n' + std::to_string(size) + ':' + std::to_string(inode) + ':' + std::to_string(device) + ':' +
         std::to_string(mtimeNs);
}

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
    if (job.storeOriginalBytes && !job.keepImage) {
      // Kept as it came and shown to nobody yet: its size and wholeness are checked, the pixels
      // only when it is shown (a picture damaged inside fails then, is removed and fetched again).
      ProbeImage(bytes, job.body.size(), job.maxPixels);
    } else {
      // Shown, or re-encoded: decoded, so only a picture that decodes is stored.
      r.image = DecodeImage(bytes, job.body.size(), job.maxPixels, stop);
    }
  } catch (const std::exception& e) {
    if (stopped()) return r;
    r.outcome = Outcome::NotAPicture;
    r.message = e.what();
    return r;
  }
  try {
    if (stopped()) return r;
    // Not flushed to the disk: a picture a power cut damages fails its decode when it is next
    // asked for, is removed and downloaded again.
    if (!Paths::DirectoryExists(job.directoryPath)) Paths::CreateDirectory(job.directoryPath);
    if (job.storeOriginalBytes) {
      if (!job.keepImage) r.image = {};
      Paths::WriteAllBytesReplacing(job.filePath, std::span<const uint8_t>(bytes, job.body.size()));
    } else {
      std::vector<uint8_t> png = EncodePngFast(r.image, job.pngLevel, stop);
      if (!job.keepImage) r.image = {};
      if (stopped()) return r;
      Paths::WriteAllBytesReplacing(job.filePath, png);
    }
    r.stamp = FileStamp::Of(job.filePath);
  } catch (const std::exception& e) {
    if (stopped()) return r;
    r.outcome = Outcome::SaveFailed;
    r.message = e.what();
    r.image = {};
  }
  return r;
}

int PictureStoreWorker::UsableCpus() {
  // The machine's count overstates a process held to a few CPUs (taskset, a container's cpuset):
  // threads beyond them only take turns with the frame loop.
#ifndef __EMSCRIPTEN__  // a browser page has no affinity to ask
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int PictureStoreWorker::DefaultThreads() { return std::max(2, UsableCpus() - 1); }

PictureStoreWorker::PictureStoreWorker(int threads) {
  limit_[0] = std::max(1, threads);
  limit_[1] = std::max(1, limit_[0] - 1);
}

int PictureStoreWorker::StartedThreads() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(m_));
  return started_[0] + started_[1];
}

namespace {
// Set on the background lane's own threads.
thread_local bool tBackgroundWorker = false;
thread_local bool tYielding = false;

// The walk's decodes and encodes take longer than a frame: the background thread that runs one
// yields to the frame loop, the network and shown pictures from then on. A picture kept as it
// came costs a fraction of a millisecond and runs at the usual priority, so a busy machine does
// not hold the walk behind every other program. Raising one's own nice value needs no privilege
// (lowering it again would); if refused, the thread just runs at the usual priority.
void YieldIfBackground() {
  if (!tBackgroundWorker || tYielding) return;
  tYielding = true;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
}

struct ThreadStart {
  PictureStoreWorker* worker;
  bool background;
};
}  // namespace

void* PictureStoreWorker::Main(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  start->worker->Run(start->background);
  return nullptr;
}

bool PictureStoreWorker::Grow(int lane) {
  // One free thread for each waiting task, up to the lane's limit.
  if (idle_[lane] >= int(queue_[lane].size()) || started_[lane] >= limit_[lane]) return started_[lane] > 0;
  // The codecs keep their buffers on the heap: a small stack keeps many threads cheap in address
  // space, which a limited process (or a phone) runs short of before memory.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t{2} << 20);
  auto* start = new ThreadStart{this, lane == 1};
  pthread_t id;
  const int rc = pthread_create(&id, &attr, &PictureStoreWorker::Main, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    return started_[lane] > 0;
  }
  threads_.emplace_back(id, lane);
  ++started_[lane];
  ++idle_[lane];  // counted free until it takes its first task
  return true;
}

PictureStoreWorker::~PictureStoreWorker() {
  std::deque<std::function<void()>> dropped[2];
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;  // running jobs see it at their next row
    dropped[0].swap(queue_[0]);
    dropped[1].swap(queue_[1]);
  }
  wake_[0].notify_all();
  wake_[1].notify_all();
  for (auto& [id, lane] : threads_) pthread_join(id, nullptr);
}

void PictureStoreWorker::Submit(Job job, Done done, Lane lane, std::function<void()> then) {
  // Let go once the answer is posted and `then` has run, or when a stop drops the task.
  PendingWork held("picture store");
  auto task = [this, job = std::move(job), done = std::move(done), then = std::move(then), held]() mutable {
    if (!job.storeOriginalBytes || job.keepImage) YieldIfBackground();
    Result result = Store(job, &stopping_);
    if (result.outcome == Outcome::Stopped) return held.Release();
    job = {};  // the downloaded bytes are not needed any more
    MainThreadQueue::Post([done = std::move(done), result = std::move(result)]() mutable {
      if (done) done(std::move(result));
    });
    if (then) then();
    held.Release();
  };
  const int l = lane == Lane::Background ? 1 : 0;
  std::function<void()> here;
  {
    std::lock_guard<std::mutex> lock(m_);
    queue_[l].push_back(std::move(task));
    if (!Grow(l)) {
      // No thread to be had: done here rather than never.
      here = std::move(queue_[l].back());
      queue_[l].pop_back();
    }
  }
  if (here) {
    here();
    return;
  }
  wake_[l].notify_one();
}

void PictureStoreWorker::ForEach(size_t n, const std::function<void(size_t)>& task) {
  if (n == 0) return;
  struct Batch {
    std::atomic<size_t> next{0};
    std::mutex m;
    std::condition_variable done;
    size_t finished = 0;
  };
  auto batch = std::make_shared<Batch>();
  // Each worker and the caller take the next index until none is left.
  auto drain = [batch, n, &task] {
    size_t ran = 0;
    for (size_t i; (i = batch->next.fetch_add(1)) < n; ++ran) task(i);
    if (ran == 0) return;
    std::lock_guard<std::mutex> lock(batch->m);
    batch->finished += ran;
    if (batch->finished == n) batch->done.notify_all();
  };
  const size_t helpers = std::min(n - 1, size_t(limit_[0]));
  {
    std::lock_guard<std::mutex> lock(m_);
    // A helper that starts after the caller returned finds no index left and leaves `task` alone.
    for (size_t h = 0; h < helpers; ++h) {
      queue_[0].push_front(drain);
      Grow(0);  // refused, the caller does the rest
    }
  }
  if (helpers > 0) wake_[0].notify_all();
  drain();
  std::unique_lock<std::mutex> lock(batch->m);
  batch->done.wait(lock, [&] { return batch->finished == n; });
}

void PictureStoreWorker::Run(bool background) {
  tBackgroundWorker = background;
  auto& q = queue_[background ? 1 : 0];
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(m_);
      if (q.empty() && !stopping_) {
        // Out of work: the encoder's buffers go back until the next picture.
        lock.unlock();
        ReleasePngScratch();
        lock.lock();
      }
      wake_[background ? 1 : 0].wait(lock, [&] { return stopping_ || !q.empty(); });
      if (stopping_) return;
      task = std::move(q.front());
      q.pop_front();
      --idle_[background ? 1 : 0];
    }
    task();
    task = nullptr;
    std::lock_guard<std::mutex> lock(m_);
    ++idle_[background ? 1 : 0];
  }
}
