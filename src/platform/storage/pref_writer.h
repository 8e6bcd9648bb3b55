#pragma once
// The preference store's file side, for prefs.cpp: a batch of values written as one transaction,
// and the thread that keeps the batches that met a store locked by another process and retries
// them, in order, until they land. Nothing else in the game talks to it.
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace pref_file {

using Value = std::variant<int, std::string>;
using Batch = std::vector<std::pair<std::string, Value>>;

enum class Outcome {
  Stored,   // every value of the batch is in the file
  Busy,     // another connection holds the write lock: nothing stored, try again later
  Refused,  // the store will not take it (read-only, full, a schema that rejects it): nothing stored
};

// The upsert for the prefs table; throws std::runtime_error.
sqlite3_stmt* PrepareUpsert(sqlite3* db);
// All values of the batch in one transaction, or none of them. `reason` gets the store's message
// when it is not stored.
Outcome WriteBatch(sqlite3* db, sqlite3_stmt* upsert, const Batch& batch, std::string* reason);

struct Refusal {
  Batch batch;
  std::string reason;
};

// Started by the store the first time a write meets a busy file; one connection of its own.
class Writer {
 public:
  // `onRefusal` runs on the writer thread after a refusal is kept; it must only hand work over
  // (MainThreadQueue::Post), the refusals themselves are taken with TakeRefusals.
  Writer(std::string path, std::function<void()> onRefusal);
  // Stops within one retry step; batches still waiting are not stored.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Push(Batch batch);
  // A checkpoint once the batches have landed.
  void RequestCheckpoint();
  // Batches not yet stored (the one being written included).
  size_t Pending();
  // Waits until nothing is pending or `seconds` have passed; true when nothing is pending.
  bool Drain(double seconds);
  std::vector<Refusal> TakeRefusals();

 private:
  void Run();

  const std::string path_;
  const std::function<void()> onRefusal_;
  std::mutex mutex_;
  std::condition_variable wake_;     // work or stop for the thread
  std::condition_variable drained_;  // a batch left the queue
  std::deque<Batch> queue_;
  std::vector<Refusal> refusals_;
  bool checkpoint_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace pref_file
