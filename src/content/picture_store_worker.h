#pragma once
// Stores downloaded level pictures and decodes stored ones, on worker threads sized to the CPUs
// the process may use: a PNG encode of a full-size picture takes longer than a frame, so the frame
// loop never waits on it. Two lanes with threads of their own: shown work (what the player is
// looking at) runs on one set, background work (the prefetch walk) on another, whose threads drop
// to a lower scheduling priority once they decode or encode, so a shown picture starts at once and
// is not slowed by the walk's encodes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <pthread.h>

#include <thread>
#include <vector>

#include "platform/media/image_codec.h"

// What tells one version of a stored file from another: a rewrite (temporary file and rename)
// changes the inode and the modification time.
struct FileStamp {
  uint64_t size = 0, inode = 0, device = 0;
  int64_t mtimeNs = 0;
  bool valid = false;
  bool operator==(const FileStamp&) const = default;
  static FileStamp Of(const std::string& path);  // invalid when the file cannot be examined
  std::string Key(const std::string& path) const;
};

class PictureStoreWorker {
 public:
  enum class Lane { Shown, Background };

  struct Job {
    std::string body;  // the downloaded bytes, JPEG or PNG
    std::string directoryPath;
    std::string filePath;
    bool storeOriginalBytes = false;  // keep the bytes as they came instead of PNG
    int pngLevel = 1;                 // compression level of the PNG
    size_t maxPixels = kDefaultMaxPixels;  // a larger picture is NotAPicture
    bool keepImage = true;  // hand the decoded pixels back (false: only check and store)
  };

  enum class Outcome { Stored, NotAPicture, SaveFailed, Stopped };

  struct Result {
    Outcome outcome = Outcome::Stored;
    std::string message;  // why, when not stored
    ImageData image;      // the decoded pixels when stored and kept
    FileStamp stamp;      // of the file just written
  };

  using Done = std::function<void(Result)>;

  // The whole job on the calling thread: decode, create the folder, encode, write (temporary file
  // and rename). Nothing is left behind when it fails. Once `stop` (may be null) is set the job
  // ends at its next row or step as Stopped, with nothing written.
  static Result Store(const Job& job, const std::atomic<bool>* stop = nullptr);

  // CPUs this process may run on (its affinity mask), at least 1.
  static int UsableCpus();
  // One thread a usable CPU, less one for the frame loop; at least 2.
  static int DefaultThreads();

  // Up to `threads` for shown work, and all but one of them again for background work; each is
  // started when work waits and no thread of its lane is free, so a run that stores little starts
  // few. Should the system refuse a thread, a lane that has none runs its work on the caller.
  explicit PictureStoreWorker(int threads = DefaultThreads());
  // Drops queued work (its done never runs) and stops the running jobs at their next row.
  ~PictureStoreWorker();
  PictureStoreWorker(const PictureStoreWorker&) = delete;
  PictureStoreWorker& operator=(const PictureStoreWorker&) = delete;

  // Thread-safe. done(result) runs on the main thread (MainThreadQueue) after Store; `then` (may
  // be empty) runs on the worker right after the answer is posted, not for a job dropped or
  // stopped by the pool's end. It must be quick.
  void Submit(Job job, Done done, Lane lane = Lane::Shown, std::function<void()> then = {});

  // Runs task(i) for every i below n, on the pool's shown lane and on the calling thread, and
  // returns when all have run. Tasks must not throw.
  void ForEach(size_t n, const std::function<void(size_t)>& task);

  int Threads() const { return limit_[0]; }
  int BackgroundThreads() const { return limit_[1]; }
  int StartedThreads() const;
  const std::atomic<bool>* StopFlag() const { return &stopping_; }

 private:
  void Run(bool background);
  static void* Main(void* self);
  // m_ held. Starts a thread for the lane when its work would otherwise wait; false when the lane
  // has no thread at all and none could be started.
  bool Grow(int lane);

  std::mutex m_;
  std::condition_variable wake_[2];  // by Lane
  std::deque<std::function<void()>> queue_[2];  // by Lane
  int limit_[2] = {1, 1};
  int started_[2] = {0, 0};
  int idle_[2] = {0, 0};
  std::atomic<bool> stopping_{false};
  std::vector<std::pair<pthread_t, int>> threads_;  // with their lane
};
