#pragma once
// Decodes a downloaded level picture, re-encodes it and stores it, on worker threads: a PNG
// encode of a full-size picture takes far longer than a frame, so the frame loop never waits on it.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/image_codec.h"

class PictureStoreWorker {
 public:
  struct Job {
    std::string body;  // the downloaded bytes, JPEG or PNG
    std::string directoryPath;
    std::string filePath;
    bool storeOriginalBytes = false;  // keep the bytes as they came instead of PNG
    int pngLevel = 1;                 // zlib level of the PNG
    size_t maxPixels = kDefaultMaxPixels;  // a larger picture is NotAPicture
    // Released once the result has been handed over; an HTTP slot here keeps later transfers
    // waiting, so decoded pictures never pile up behind the encoder.
    std::shared_ptr<void> hold;
  };

  enum class Outcome { Stored, NotAPicture, SaveFailed, Stopped };

  struct Result {
    Outcome outcome = Outcome::Stored;
    std::string message;  // why, when not stored
    ImageData image;      // the decoded pixels when stored
    std::shared_ptr<void> hold;
  };

  using Done = std::function<void(Result)>;

  // The whole job on the calling thread: decode, create the folder, encode, write (temporary file
  // and rename). Nothing is left behind when it fails. Once `stop` (may be null) is set the job
  // ends at its next row or step as Stopped, with nothing written.
  static Result Store(const Job& job, const std::atomic<bool>* stop = nullptr);

  // Worker count that leaves a core to the frame loop: 1 to 4.
  static int DefaultThreads();

  explicit PictureStoreWorker(int threads = DefaultThreads());
  // Drops queued jobs (their done never runs) and stops the running ones at their next row.
  ~PictureStoreWorker();
  PictureStoreWorker(const PictureStoreWorker&) = delete;
  PictureStoreWorker& operator=(const PictureStoreWorker&) = delete;

  // Thread-safe. done(result) runs on the main thread (MainThreadQueue) after Store.
  void Submit(Job job, Done done);
  int Threads() const { return static_cast<int>(threads_.size()); }

 private:
  struct Task {
    Job job;
    Done done;
  };
  void Run();

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};
