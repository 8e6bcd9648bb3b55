#include "platform/storage/pref_writer.h"

#include <chrono>
#include <stdexcept>

namespace pref_file {

namespace {

// How long one attempt of the writer thread waits for the lock before it looks at stop again.
constexpr int kRetryWaitMs = 100;
// Pause between attempts when the store answers busy without waiting (another process's recovery).
constexpr auto kRetryPause = std::chrono::milliseconds(20);

bool IsBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Outcome Failed(sqlite3* db, int rc, std::string* reason) {
  if (reason) *reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return IsBusy(rc) ? Outcome::Busy : Outcome::Refused;
}

void Rollback(sqlite3* db) {
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace

sqlite3_stmt* PrepareUpsert(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db,
                         "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  return stmt;
}

Outcome WriteBatch(sqlite3* db, sqlite3_stmt* upsert, const Batch& batch, std::string* reason) {
  // IMMEDIATE takes the write lock up front, so a busy store is seen before anything is written.
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Failed(db, rc, reason);
  for (const auto& [key, value] : batch) {
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (const int* i = std::get_if<int>(&value)) {
      sqlite3_bind_int(upsert, 2, *i);
    } else {
      const auto& text = std::get<std::string>(value);
      sqlite3_bind_text(upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_clear_bindings(upsert);
    if (rc != SQLITE_DONE) {
      Outcome out = Failed(db, rc, reason);
      Rollback(db);
      return out;
    }
  }
  rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Outcome out = Failed(db, rc, reason);
    Rollback(db);
    return out;
  }
  return Outcome::Stored;
}

Writer::Writer(std::string path, std::function<void()> onRefusal)
    : path_(std::move(path)), onRefusal_(std::move(onRefusal)), thread_([this] { Run(); }) {}

Writer::~Writer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Writer::Push(Batch batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(batch));
  }
  wake_.notify_all();
}

void Writer::RequestCheckpoint() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    checkpoint_ = true;
  }
  wake_.notify_all();
}

size_t Writer::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

bool Writer::Drain(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return drained_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return queue_.empty(); });
}

std::vector<Refusal> Writer::TakeRefusals() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Refusal> out;
  out.swap(refusals_);
  return out;
}

void Writer::Run() {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  std::string openError;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    openError = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    sqlite3_busy_timeout(db, kRetryWaitMs);
    try {
      upsert = PrepareUpsert(db);
    } catch (const std::runtime_error& e) {
      openError = e.what();
    }
  }

  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty() || checkpoint_; });
    if (stop_) break;
    if (!queue_.empty()) {
      // The batch stays queued while it is written, so Pending() counts it until it has landed.
      Batch batch = queue_.front();
      lock.unlock();
      std::string reason = openError;
      Outcome out = upsert ? WriteBatch(db, upsert, batch, &reason) : Outcome::Refused;
      lock.lock();
      if (out == Outcome::Busy) {
        wake_.wait_for(lock, kRetryPause, [this] { return stop_; });
        continue;
      }
      queue_.pop_front();
      drained_.notify_all();
      if (out == Outcome::Refused) {
        refusals_.push_back(Refusal{std::move(batch), reason});
        lock.unlock();
        if (onRefusal_) onRefusal_();
        lock.lock();
      }
      continue;
    }
    checkpoint_ = false;
    lock.unlock();
    if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    lock.lock();
  }
  lock.unlock();
  if (upsert) sqlite3_finalize(upsert);
  if (db) sqlite3_close_v2(db);
}

}  // namespace pref_file
