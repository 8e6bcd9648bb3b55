/*
 * Keeps e-mail accounts in an SQLite table and remembers who is signed in. CreateAccount and
 * SignIn post a job to the worker and return a task that the job completes, while CurrentUser and
 * SignOut act at once on the caller's thread. Both sides meet in the shared Db: its connection is
 * used by the jobs, and its current user is guarded by a mutex.
 */
#include "platform/backend/embedded_services.h"
#include "store/account_rules.h"

#include <sodium.h>
#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

namespace {

using account_rules::Lower;
using account_rules::PlausibleEmail;

// The uid column is UNIQUE, but the insert's conflict clause names just email_key, so a repeated
// uid would fail the insert as a storage error and not overwrite an account.
std::string NewUid() {
  static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string uid(28, ' ');
  // The table holds 10 digits and 26 + 26 letters, so an index of 0 to 61 reaches each of them and
  // not the closing zero. The bound has to change with the table.
  for (auto& c : uid) c = kChars[randombytes_uniform(62)];
  return uid;
}

// The accounts table lives in the database file beside the tree, on a connection of its own.
class EmbeddedAccounts : public AuthService {
 public:
  EmbeddedAccounts(std::shared_ptr<BackendWorker> worker, const std::string& file) : worker_(std::move(worker)) {
    // Needed before the other libsodium calls. It returns 1 when the library is already
    // initialized, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("accounts: libsodium cannot start");
    // Made before the open, so its destructor closes the handle if a later step of the constructor
    // throws. SQLite can hand back a handle even when the open fails.
    db_ = std::make_shared<Db>();
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads may not use it at
    // once. After this constructor it is touched by worker jobs alone.
    if (sqlite3_open_v2(file.c_str(), &db_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("accounts: cannot open " + file + ": " + sqlite3_errmsg(db_->db));
    }
    // The tree has its own connection to the same file. A lock held there makes this one wait up
    // to 10 seconds instead of failing at once as busy.
    sqlite3_busy_timeout(db_->db, 10000);
    char* message = nullptr;
    if (sqlite3_exec(db_->db,
                     "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE IF NOT EXISTS account ("
                     " email_key TEXT PRIMARY KEY NOT NULL,"  // the address in lower case
                     " email TEXT NOT NULL, uid TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
                     " display_name TEXT NOT NULL DEFAULT '')",
                     nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown";
      // SQLite allocated the message, so it is copied into text first and then given back with
      // SQLite's own function.
      sqlite3_free(message);
      throw std::runtime_error("accounts: " + text);
    }
  }

  BackendTask<AuthUser> CreateAccount(const std::string& email, const std::string& password) override {
    BackendTask<AuthUser> task;
    worker_->Post([db = db_, email, password, task] {
      if (!PlausibleEmail(email)) return task.Fail({BackendErrorKind::InvalidEmail, "accounts: not an e-mail address"});
      if (password.size() < 6) {
        return task.Fail({BackendErrorKind::WeakPassword, "accounts: a password needs at least 6 characters"});
      }
      char hash[crypto_pwhash_STRBYTES];
      // The result is zero-terminated text that carries the algorithm, its cost and a random salt.
      // The table therefore needs no salt column, and the hash is bound below with length -1.
      if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return task.Fail({BackendErrorKind::Storage, "accounts: out of memory while hashing"});
      }
      AuthUser user{NewUid(), email, ""};
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db->db,
                         "INSERT INTO account (email_key, email, uid, password_hash) VALUES (?1, ?2, ?3, ?4) "
                         "ON CONFLICT (email_key) DO NOTHING",
                         -1, &stmt, nullptr);
      const std::string key = Lower(email);
      sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, email.data(), static_cast<int>(email.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 3, user.uid.data(), static_cast<int>(user.uid.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 4, hash, -1, SQLITE_TRANSIENT);
      int rc = sqlite3_step(stmt);
      sqlite3_finalize(stmt);
      if (rc != SQLITE_DONE) return task.Fail({BackendErrorKind::Storage, std::string("accounts: ") + sqlite3_errmsg(db->db)});
      // An address that is taken inserts nothing yet still ends with SQLITE_DONE. The change count
      // tells the cases apart: 1 for a new row, 0 for a conflict.
      if (sqlite3_changes(db->db) == 0) {
        return task.Fail({BackendErrorKind::EmailAlreadyInUse, "accounts: the address has an account already"});
      }
      // Set before the task succeeds, so a continuation that asks CurrentUser already sees this
      // user.
      db->SetCurrent(user);
      task.Succeed(user);
    });
    return task;
  }

  BackendTask<AuthUser> SignIn(const std::string& email, const std::string& password) override {
    BackendTask<AuthUser> task;
    worker_->Post([db = db_, email, password, task] {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db->db, "SELECT email, uid, password_hash, display_name FROM account WHERE email_key = ?1",
                         -1, &stmt, nullptr);
      const std::string key = Lower(email);
      sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      int rc = sqlite3_step(stmt);
      std::optional<AuthUser> user;
      std::string hash;
      // Copies a column, as SQLite's text is gone after the finalize. A NULL column becomes empty
      // text, because a std::string may not be built from a null pointer.
      auto text = [&](int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(p ? p : "");
      };
      if (rc == SQLITE_ROW) {
        // AuthUser takes uid, address and display name, while the query yields the address first,
        // hence the order 1, 0, 3.
        user = AuthUser{text(1), text(0), text(3)};
        hash = text(2);
      }
      sqlite3_finalize(stmt);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return task.Fail({BackendErrorKind::Storage, std::string("accounts: ") + sqlite3_errmsg(db->db)});
      }
      // An unknown address costs one verification too, so the answer's time does not tell it apart.
      const std::string& against = user ? hash : DummyHash();
      bool ok = crypto_pwhash_str_verify(against.c_str(), password.data(), password.size()) == 0;
      // Both cases give the same error, so the answer does not say which of the two was wrong.
      if (!user || !ok) {
        return task.Fail({BackendErrorKind::InvalidCredentials, "accounts: wrong e-mail address or password"});
      }
      db->SetCurrent(*user);
      task.Succeed(*user);
    });
    return task;
  }

  std::optional<AuthUser> CurrentUser() const override {
    std::lock_guard<std::mutex> lock(db_->mutex);
    return db_->current;
  }

  void SignOut() override {
    std::lock_guard<std::mutex> lock(db_->mutex);
    db_->current.reset();
  }

 private:
  // Shared with queued jobs, which may run after this service is gone.
  struct Db {
    sqlite3* db = nullptr;
    // Guards current, which callers and worker jobs both reach. It does not cover db.
    std::mutex mutex;
    std::optional<AuthUser> current;
    void SetCurrent(const AuthUser& user) {
      std::lock_guard<std::mutex> lock(mutex);
      current = user;
    }
    ~Db() {
      if (db) sqlite3_close_v2(db);
    }
  };

  // Built once, at the first sign-in with an unknown address. Its cost limits must match those in
  // CreateAccount, since a verification takes its cost from the hash it is given.
  static const std::string& DummyHash() {
    static const std::string hash = [] {
      char out[crypto_pwhash_STRBYTES] = {};
      (void)!crypto_pwhash_str_alg(out, "no account", 10, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
      return std::string(out);
    }();
    return hash;
  }

  std::shared_ptr<BackendWorker> worker_;
  std::shared_ptr<Db> db_;
};

}  // namespace

// Throws std::runtime_error when libsodium cannot start or when the file or its table cannot be
// opened.
std::shared_ptr<AuthService> MakeEmbeddedAccounts(std::shared_ptr<BackendWorker> worker, const std::string& file) {
  return std::make_shared<EmbeddedAccounts>(std::move(worker), file);
}
