#include "store/backup.h"

#include "store/store_error.h"

#include <sqlite3.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace store_backup {

namespace {

constexpr const char* kFormat = "twinpix backup 1";

// The data folder's own files a backup carries besides the database and the file store.
const std::set<std::string> kFolderFiles = {"remote_config.toml", "device_id", "messaging_token"};
constexpr std::string_view kFileStore = "backend_files/";

// The embedded accounts' table, made in a data folder that has none yet.
constexpr const char* kAccountSchema =
    "CREATE TABLE IF NOT EXISTS account ("
    " email_key TEXT PRIMARY KEY NOT NULL, email TEXT NOT NULL, uid TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '')";
constexpr const char* kAccountColumns = "email_key, email, uid, password_hash, display_name";

class Db {
 public:
  Db(const std::string& file, int flags) {
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw BackupError("cannot open " + file + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
  }
  ~Db() { sqlite3_close_v2(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  sqlite3* get() const { return db_; }

  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw BackupError("backup: " + why);
    }
  }

  // A statement with text parameters, stepped to its end; `row` sees each row.
  template <class Row>
  void Run(const std::string& sql, const std::vector<std::string>& params, Row&& row) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw BackupError(std::string("backup: ") + sqlite3_errmsg(db_));
    for (size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                        SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
    std::string why = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw BackupError("backup: " + why);
  }
  void Run(const std::string& sql, const std::vector<std::string>& params = {}) {
    Run(sql, params, [](sqlite3_stmt*) {});
  }

  bool HasTable(const std::string& schema, const std::string& name) {
    bool found = false;
    Run("SELECT 1 FROM " + schema + ".sqlite_master WHERE type = 'table' AND name = ?1", {name},
        [&](sqlite3_stmt*) { found = true; });
    return found;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string Text(sqlite3_stmt* stmt, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw BackupError("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Written beside the file and moved over it, so a reader finds the old bytes or the new ones.
void WriteBytesAtomic(const fs::path& file, const std::string& bytes) {
  fs::path part = file;
  part += ".restoring";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) throw BackupError("cannot write " + part.string());
  }
  fs::rename(part, file);
}

void RemoveWithJournal(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(fs::path(file.string() + suffix), ec);
}

// A file of our own beside nobody's: the scratch copies of a restore.
fs::path ScratchFile(const std::string& what) {
  static std::atomic<unsigned> counter{0};
  return fs::temp_directory_path() /
         ("twinpix-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".sqlite");
}

struct Scratch {
  fs::path file;
  ~Scratch() { RemoveWithJournal(file); }
};

bool IsPostgres(std::string_view url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::string SqliteFileOf(std::string_view url) {
  if (url.rfind("sqlite:", 0) == 0) url.remove_prefix(7);
  if (url.empty()) throw BackupError("the store address names no file");
  return std::string(url);
}

std::string NowUtc() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

// The SQLite online backup of `source` into a new file `part`: one read transaction, so writers
// on the source go on and the copy is the state of one moment. Leaves `part` open as `dst`.
void OnlineCopy(const std::string& source, Db& dst) {
  if (!fs::exists(source)) throw BackupError("no store at " + source);
  Db src(source, SQLITE_OPEN_READWRITE);
  sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
  if (!b) throw BackupError(std::string("backup: ") + sqlite3_errmsg(dst.get()));
  int rc;
  for (int attempt = 0;; ++attempt) {
    rc = sqlite3_backup_step(b, -1);
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt >= 500) break;
    sqlite3_sleep(20);
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) throw BackupError(std::string("backup of ") + source + ": " + sqlite3_errstr(rc));
  if (!dst.HasTable("main", "node")) throw BackupError(source + " holds no store");
}

// One file that needs nothing beside it, then the backup's own table.
void Seal(Db& dst, const std::string& kind, const std::string& source) {
  dst.Exec("PRAGMA journal_mode=DELETE");
  dst.Exec("CREATE TABLE backup_info (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
           {"format", kFormat}, {"kind", kind}, {"source", source}, {"made", NowUtc()}})
    dst.Run("INSERT INTO backup_info (key, value) VALUES (?1, ?2)", {k, v});
}

// The backup is made under `file`.part and takes the name once complete.
struct Part {
  fs::path part;
  fs::path file;
  explicit Part(const std::string& f) : part(f + ".part"), file(f) { RemoveWithJournal(part); }
  void Finish() {
    // It holds the secrets' and passwords' hashes: for its owner alone.
    fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write);
    fs::rename(part, file);
    part.clear();
  }
  ~Part() {
    if (!part.empty()) RemoveWithJournal(part);
  }
};

void CheckFolderFileName(const std::string& name) {
  if (kFolderFiles.count(name)) return;
  if (name.rfind(kFileStore, 0) == 0) {
    const std::string rest = name.substr(kFileStore.size());
    if (!rest.empty() && rest != "." && rest != ".." && rest.find('/') == std::string::npos &&
        rest.find('\\') == std::string::npos && rest.find('\0') == std::string::npos)
      return;
  }
  throw BackupError("the backup names a file a data folder does not hold: \"" + name.substr(0, 80) + "\"");
}

}  // namespace

void BackupStore(std::string_view url, const std::string& file) {
  Part part(file);
  if (IsPostgres(url)) {
    JsonStore::Options options;
    options.connections = 1;
    // The whole tree is read by one statement: one snapshot, whatever the writers do meanwhile.
    const json tree = JsonStore::Open(url, options)->Get("/");
    {
      JsonStore dst(part.part.string(), JsonStore::Options{false});
      if (!tree.is_null()) dst.Set("/", tree);
    }
    Db dst(part.part.string(), SQLITE_OPEN_READWRITE);
    Seal(dst, kServer, "postgresql");
  } else {
    Db dst(part.part.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    OnlineCopy(SqliteFileOf(url), dst);
    Seal(dst, kServer, "sqlite");
  }
  part.Finish();  // closed first: the name is taken by a whole file
}

std::string CheckBackup(const std::string& file) {
  if (!fs::is_regular_file(file)) throw BackupError("no backup at " + file);
  Db db(file, SQLITE_OPEN_READONLY);
  std::string format, kind;
  try {
    db.Run("SELECT key, value FROM backup_info WHERE key IN ('format', 'kind')", {}, [&](sqlite3_stmt* s) {
      (Text(s, 0) == "format" ? format : kind) = Text(s, 1);
    });
  } catch (const BackupError&) {
    throw BackupError(file + " is not a backup of a twinpix store");
  }
  if (format != kFormat) throw BackupError(file + " is a backup in another format (\"" + format + "\")");
  if (kind != kServer && kind != kDataFolder) throw BackupError(file + " is a backup of an unknown kind");
  std::string check;
  db.Run("PRAGMA quick_check", {}, [&](sqlite3_stmt* s) {
    if (check.empty()) check = Text(s, 0);
  });
  if (check != "ok") throw BackupError(file + " is damaged: " + check);
  if (!db.HasTable("main", "node")) throw BackupError(file + " holds no tree");
  return kind;
}

json ReadServerBackup(const std::string& file) {
  if (CheckBackup(file) != kServer)
    throw BackupError(file + " is a data folder's backup; restore it into a data folder (--data-dir)");
  // The store opens its file for writing; a copy keeps the backup as it was.
  Scratch copy{ScratchFile("restore-copy")};
  fs::copy_file(file, copy.file, fs::copy_options::overwrite_existing);
  JsonStore store(copy.file.string(), JsonStore::Options{false});
  return store.Get("/");
}

void RestoreStore(JsonStore& store, const std::string& file) {
  const json tree = ReadServerBackup(file);
  // One write of the root: one transaction that drops everything and puts the backup in place.
  store.Set("/", tree);
}

namespace {

// The database first (one moment), then the files as they are just after.
void WriteDataFolderBackup(const fs::path& folder, const fs::path& db, const std::string& part) {
  Db dst(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  OnlineCopy(db.string(), dst);
  Seal(dst, kDataFolder, "sqlite");
  dst.Exec("CREATE TABLE folder_file (name TEXT PRIMARY KEY, data BLOB NOT NULL)");
  dst.Exec("BEGIN");
  auto add = [&](const std::string& name, const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(dst.get(), "INSERT INTO folder_file (name, data) VALUES (?1, ?2)", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw BackupError(std::string("backup: ") + sqlite3_errmsg(dst.get()));
  };
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder / kFileStore, ec)) {
    const std::string name = entry.path().filename().string();
    // The file store's own half-written files are not objects yet.
    if (entry.is_regular_file() && !(name[0] == '.' && name.find(".tmp-") != std::string::npos))
      add(std::string(kFileStore) + name, entry.path());
  }
  for (const auto& name : kFolderFiles)
    if (fs::is_regular_file(folder / name)) add(name, folder / name);
  dst.Exec("COMMIT");
}

}  // namespace

void BackupDataFolder(const std::string& dir, const std::string& file) {
  const fs::path folder(dir);
  const fs::path db = folder / "backend.sqlite";
  if (!fs::exists(db)) throw BackupError("no data folder store at " + db.string());
  Part part(file);
  WriteDataFolderBackup(folder, db, part.part.string());
  part.Finish();
}

void RestoreDataFolder(const std::string& dir, const std::string& file) {
  if (CheckBackup(file) != kDataFolder)
    throw BackupError(file + " is a server's backup; restore it into a server (--server or --db)");
  std::vector<std::pair<std::string, std::string>> files;
  {
    Db backup(file, SQLITE_OPEN_READONLY);
    if (backup.HasTable("main", "folder_file"))
      backup.Run("SELECT name, data FROM folder_file ORDER BY name", {}, [&](sqlite3_stmt* s) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s, 1));
        files.emplace_back(Text(s, 0), std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, 1))));
      });
  }
  for (const auto& f : files) CheckFolderFileName(f.first);

  const fs::path folder(dir);
  fs::create_directories(folder / kFileStore);
  const fs::path dbFile = folder / "backend.sqlite";
  { JsonStore made(dbFile.string()); }  // the tree's table, in a folder that had none
  Scratch copy{ScratchFile("restore-copy")};
  fs::copy_file(file, copy.file, fs::copy_options::overwrite_existing);
  {
    Db db(dbFile.string(), SQLITE_OPEN_READWRITE);
    db.Exec(kAccountSchema);
    db.Run("ATTACH DATABASE ?1 AS b", {copy.file.string()});
    const bool accounts = db.HasTable("b", "account");
    db.Exec("BEGIN IMMEDIATE");
    try {
      db.Exec("DELETE FROM main.node");
      db.Exec("INSERT INTO main.node (parent, k, grand, rank, val) SELECT parent, k, grand, rank, val FROM b.node");
      db.Exec("DELETE FROM main.account");
      if (accounts)
        db.Exec(std::string("INSERT INTO main.account (") + kAccountColumns + ") SELECT " + kAccountColumns +
                " FROM b.account");
      db.Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    db.Exec("DETACH DATABASE b");
  }

  std::set<std::string> objects;
  for (const auto& [name, bytes] : files) {
    if (name.rfind(kFileStore, 0) == 0) objects.insert(name.substr(kFileStore.size()));
    WriteBytesAtomic(folder / name, bytes);
  }
  // Objects made after the backup go: the tree no longer knows them.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder / kFileStore, ec))
    if (entry.is_regular_file() && !objects.count(entry.path().filename().string())) fs::remove(entry.path(), ec);
}

}  // namespace store_backup
