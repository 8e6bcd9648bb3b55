#include "platform/storage/prefs.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/storage/paths.h"
#include "platform/storage/pref_writer.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>

namespace {

using Value = pref_file::Value;
using pref_file::Batch;
using pref_file::Outcome;

struct Store {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  std::string path;
  std::map<std::string, Value> cache;  // the whole store; every set updates it with the file

  int transactionDepth = 0;
  Batch transaction;       // sets of the open transaction, written when it ends
  bool saveAfter = false;  // Save was called inside it
  // Takes the sets that met a busy file, and every later one until it has caught up.
  std::unique_ptr<pref_file::Writer> writer;

  std::string writeError;  // the first refusal since Open
  bool writeErrorTold = false;
  std::function<void(const std::string&)> onWriteError;  // kept across Open and Close
};

Store& S() {
  static Store store;
  return store;
}

std::string DbError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : DbError(db);
    sqlite3_free(message);
    throw std::runtime_error(text);
  }
}

void CloseDb(Store& s) {
  if (s.upsert) sqlite3_finalize(s.upsert);
  s.upsert = nullptr;
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
}

void Load(Store& s) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(s.db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(DbError(s.db));
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    if (sqlite3_column_type(stmt, 1) == SQLITE_INTEGER) {
      // Numbers are 32-bit; a wider one (written by something else) is clamped, not cut to its low
      // bits, which could turn a large balance into a small or negative one.
      const sqlite3_int64 wide = sqlite3_column_int64(stmt, 1);
      const int value = static_cast<int>(std::clamp<sqlite3_int64>(wide, INT32_MIN, INT32_MAX));
      if (value != wide) {
        Log::Warning("prefs: " + key + " holds " + std::to_string(wide) + ", beyond a 32-bit number; read as " +
                     std::to_string(value));
      }
      s.cache[key] = value;
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      s.cache[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    }
  }
  sqlite3_finalize(stmt);
}

void TellPlayer() {
  Store& s = S();
  if (s.writeError.empty() || s.writeErrorTold || !s.onWriteError) return;
  s.writeErrorTold = true;
  s.onWriteError(s.writeError);
}

void Refused(const Batch& batch, const std::string& reason) {
  for (const auto& entry : batch) Log::Error("prefs: cannot store " + entry.first + ": " + reason);
  Store& s = S();
  if (s.writeError.empty()) s.writeError = reason.empty() ? "the store refused the write" : reason;
  TellPlayer();
}

// Refusals met by the writer thread, reported on the main thread.
void CollectRefusals() {
  Store& s = S();
  if (!s.writer) return;
  for (const auto& r : s.writer->TakeRefusals()) Refused(r.batch, r.reason);
}

void WriteToFile(Batch batch) {
  Store& s = S();
  if (!s.db || batch.empty()) return;
  // Once a set waits for the lock, later ones queue behind it: the file never goes back in time.
  if (s.writer && s.writer->Pending() > 0) {
    s.writer->Push(std::move(batch));
    return;
  }
  std::string reason;
  switch (pref_file::WriteBatch(s.db, s.upsert, batch, &reason)) {
    case Outcome::Stored:
      return;
    case Outcome::Busy:
      if (!s.writer)
        s.writer = std::make_unique<pref_file::Writer>(s.path, [] { MainThreadQueue::Post(CollectRefusals); });
      s.writer->Push(std::move(batch));
      return;
    case Outcome::Refused:
      Refused(batch, reason);
      return;
  }
}

void Write(const std::string& key, const Value& value) {
  Store& s = S();
  s.cache[key] = value;
  if (!s.db) return;
  if (s.transactionDepth > 0) {
    s.transaction.emplace_back(key, value);
    return;
  }
  WriteToFile(Batch{{key, value}});
}

// Hands the writer's backlog its last chance, then stops the thread.
void StopWriter() {
  Store& s = S();
  if (!s.writer) return;
  bool landed = s.writer->Drain(PlayerPrefs::kQuitWaitSeconds);
  size_t left = s.writer->Pending();
  CollectRefusals();
  s.writer.reset();
  if (!landed)
    Log::Error("prefs: " + std::to_string(left) + " changes not stored: the store stayed locked by another process");
}

}  // namespace

void PlayerPrefs::Open(const std::string& filePath) {
  // The end of a run checkpoints the log, as Save() does.
  static const bool saveOnShutdown = (Engine::AddShutdownHook([] { PlayerPrefs::Save(); }), true);
  (void)saveOnShutdown;
  Close();
  Store& s = S();
  auto parent = std::filesystem::path(filePath).parent_path();
  if (!parent.empty()) Paths::CreateDirectory(parent.string());
  try {
    if (sqlite3_open_v2(filePath.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error(DbError(s.db));
    }
    // A store locked by another process may keep the start waiting; later sets never wait.
    sqlite3_busy_timeout(s.db, 2000);
    // WAL with NORMAL sync: a committed set is in the log before the call returns, which a killed
    // process cannot lose; only a power cut may drop the last sets.
    Exec(s.db, "PRAGMA journal_mode=WAL");
    Exec(s.db, "PRAGMA synchronous=NORMAL");
    // No declared type on value: SQLite keeps each value's own type, int or text.
    Exec(s.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
    s.upsert = pref_file::PrepareUpsert(s.db);
    Load(s);
    sqlite3_busy_timeout(s.db, 0);
  } catch (const std::runtime_error& e) {
    CloseDb(s);
    s.cache.clear();
    throw std::runtime_error("cannot open the preference store " + filePath + ": " + e.what());
  }
  s.path = filePath;
  s.writeError.clear();
  s.writeErrorTold = false;
}

void PlayerPrefs::Close() {
  Store& s = S();
  WriteToFile(std::move(s.transaction));  // a transaction still open: what it set so far
  s.transaction.clear();
  StopWriter();
  if (s.db) Save();
  CloseDb(s);
  s.cache.clear();
  s.path.clear();
}

bool PlayerPrefs::IsOpen() { return S().db != nullptr; }

int PlayerPrefs::GetInt(const std::string& key, int def) {
  auto& cache = S().cache;
  auto it = cache.find(key);
  if (it == cache.end()) return def;
  const int* i = std::get_if<int>(&it->second);
  return i ? *i : def;
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Write(key, Value(value)); }

std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
  auto& cache = S().cache;
  auto it = cache.find(key);
  if (it == cache.end()) return def;
  const std::string* text = std::get_if<std::string>(&it->second);
  return text ? *text : def;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Write(key, Value(value)); }

bool PlayerPrefs::HasKey(const std::string& key) { return S().cache.count(key) > 0; }

void PlayerPrefs::Save() {
  Store& s = S();
  if (!s.db) return;
  if (s.transactionDepth > 0) {
    s.saveAfter = true;
    return;
  }
  if (s.writer && s.writer->Pending() > 0) {
    s.writer->RequestCheckpoint();
    return;
  }
  int logFrames = 0, checkpointed = 0;
  int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) Log::Warning("prefs: checkpoint failed: " + DbError(s.db));
}

PlayerPrefs::Transaction::Transaction() { ++S().transactionDepth; }

PlayerPrefs::Transaction::~Transaction() {
  Store& s = S();
  if (--s.transactionDepth > 0) return;
  WriteToFile(std::move(s.transaction));
  s.transaction.clear();
  if (s.saveAfter) {
    s.saveAfter = false;
    Save();
  }
}

bool PlayerPrefs::Flush(double seconds) {
  Store& s = S();
  bool landed = !s.writer || s.writer->Drain(seconds);
  CollectRefusals();
  return landed;
}

std::string PlayerPrefs::WriteError() { return S().writeError; }

void PlayerPrefs::SetWriteErrorHandler(std::function<void(const std::string& reason)> handler) {
  S().onWriteError = std::move(handler);
  TellPlayer();
}

std::vector<PrefEntry> PlayerPrefs::All() {
  std::vector<PrefEntry> entries;
  for (const auto& [key, value] : S().cache) {
    if (const int* i = std::get_if<int>(&value)) {
      entries.push_back(PrefEntry{key, true, *i, ""});
    } else {
      entries.push_back(PrefEntry{key, false, 0, std::get<std::string>(value)});
    }
  }
  return entries;
}

std::string PlayerPrefs::DumpJson() {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : S().cache) {
    if (const int* i = std::get_if<int>(&value)) {
      out[key] = *i;
    } else {
      out[key] = std::get<std::string>(value);
    }
  }
  // Stored text is not checked for UTF-8; a bad byte is shown as U+FFFD rather than failing.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
