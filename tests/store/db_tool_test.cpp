#include "fixtures/child_process.h"
#include "store/backup.h"
#include "store_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

using json = nlohmann::json;

namespace {

class DbToolTest : public StoreTest {
 protected:
  int Db(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    store_.reset();  // the tool is another client of the same file
    args.insert(args.begin(), {std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-db", "--data-dir", dir_.string()});
    std::string o, e;
    int code = ChildProcess::Run(args, &o, &e);
    if (out) *out = o;
    if (err) *err = e;
    return code;
  }
};

TEST_F(DbToolTest, PutGetImportExportDelete) {
  std::string out, err;
  ASSERT_EQ(Db({"put", "/UsersNew/dev1", R"({"Name":"Ann","Score":7})"}), 0);
  ASSERT_EQ(Db({"put", "/LastResetDate", R"("2026-12-21")"}), 0);
  ASSERT_EQ(Db({"put", "/Blocked/dev2", "true"}), 0);
  ASSERT_EQ(Db({"get", "/UsersNew/dev1/Score"}, &out), 0);
  EXPECT_EQ(out, "7\n");
  ASSERT_EQ(Db({"get", "/UsersNew/nobody"}, &out), 0);
  EXPECT_EQ(out, "null\n");

  // What the tool exports imports back unchanged.
  ASSERT_EQ(Db({"export", "/"}, &out), 0);
  const json all = json::parse(out);
  EXPECT_EQ(all, (json{{"UsersNew", {{"dev1", {{"Name", "Ann"}, {"Score", 7}}}}},
                       {"LastResetDate", "2026-12-21"},
                       {"Blocked", {{"dev2", true}}}}));
  std::string file = (dir_ / "board.json").string();
  std::ofstream(file) << out;
  ASSERT_EQ(Db({"delete", "/"}), 0);
  ASSERT_EQ(Db({"get", "/"}, &out), 0);
  EXPECT_EQ(out, "null\n");
  ASSERT_EQ(Db({"import", "/", file}), 0);
  EXPECT_EQ(JsonStore(file_).Get("/"), all);

  // Refusals name the problem and change nothing.
  EXPECT_EQ(Db({"put", "/UsersNew/a.b", "1"}, nullptr, &err), 1);
  EXPECT_NE(err.find("holds '.'"), std::string::npos) << err;
  EXPECT_EQ(Db({"put", "/x", "{not json"}, nullptr, &err), 1);
  EXPECT_NE(err.find("not JSON"), std::string::npos) << err;
  EXPECT_EQ(JsonStore(file_).Get("/"), all);
}

std::string ReadFile(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& f, const std::string& bytes) {
  std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
}

// The accounts table as the embedded backend keeps it, beside the tree.
void SqliteExec(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

std::string Accounts(const std::string& file) {
  std::string out;
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(
      db, "SELECT email_key, uid, password_hash FROM account ORDER BY email_key",
      [](void* o, int n, char** v, char**) {
        for (int i = 0; i < n; ++i) *static_cast<std::string*>(o) += std::string(v[i] ? v[i] : "") + "|";
        return 0;
      },
      &out, nullptr);
  sqlite3_close(db);
  return out;
}

// A counter written one transaction after another: a consistent copy holds 0..n without a gap.
size_t GapFreeCount(const json& counter) {
  if (!counter.is_object()) return 0;
  for (size_t i = 0; i < counter.size(); ++i)
    if (!counter.contains(std::to_string(i))) return SIZE_MAX;
  return counter.size();
}

TEST_F(DbToolTest, DataFolderBackupTakenUnderWritesRestoresEverything) {
  S().Set("/UsersNew/dev1", json{{"Name", "Ann"}, {"Score", 7}, {"Email", "ann@example.com"}});
  S().Set("/LastResetDate", "2026-12-21");
  store_.reset();
  SqliteExec(file_,
             "CREATE TABLE IF NOT EXISTS account (email_key TEXT PRIMARY KEY NOT NULL, email TEXT NOT NULL, uid TEXT "
             "NOT NULL UNIQUE, password_hash TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '');"
             "INSERT INTO account (email_key, email, uid, password_hash) VALUES "
             "('ann@example.com', 'Ann@example.com', 'uid1', '$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA')");
  std::filesystem::create_directories(dir_ / "backend_files");
  std::string photo(40000, '\0');
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<char>(i * 31 + 7);
  WriteFile(dir_ / "backend_files" / "UsersNew%2Fdev1", photo);
  WriteFile(dir_ / "remote_config.toml", "Prize1 = 500\n");
  WriteFile(dir_ / "device_id", "dev1");
  WriteFile(dir_ / "device_secret", "not-for-the-backup");
  const std::string accounts = Accounts(file_);

  // A writer goes on while the tool copies: every write it had finished before is in the copy,
  // and the copy is one moment (no later write without the ones before it).
  std::atomic<bool> stop{false};
  std::atomic<size_t> acked{0};
  std::thread writer([&] {
    JsonStore w(file_, JsonStore::Options{false});
    for (size_t i = 0; !stop; ++i) {
      w.Set("/Counter/" + std::to_string(i), static_cast<int64_t>(i));
      acked = i + 1;
    }
  });
  while (acked < 20) std::this_thread::yield();
  const size_t before = acked;
  const std::string backup = (dir_ / "folder.backup").string();
  std::string err;
  ASSERT_EQ(Db({"backup", backup}, nullptr, &err), 0) << err;
  stop = true;
  writer.join();
  EXPECT_EQ(store_backup::CheckBackup(backup), store_backup::kDataFolder);
  EXPECT_FALSE(std::filesystem::exists(backup + ".part"));
  // The device's secret for a game server is in the clear: it stays with the device.
  EXPECT_EQ(ReadFile(backup).find("not-for-the-backup"), std::string::npos);

  // Everything changes after the backup...
  {
    JsonStore s(file_);
    s.Set("/UsersNew/dev1/Score", 99);
    s.Set("/UsersNew/dev2", json{{"Name", "Bob"}});
  }
  SqliteExec(file_, "DELETE FROM account; INSERT INTO account (email_key, email, uid, password_hash) VALUES "
                    "('bob@example.com', 'bob@example.com', 'uid2', 'x')");
  WriteFile(dir_ / "backend_files" / "UsersNew%2Fdev1", "other");
  WriteFile(dir_ / "backend_files" / "UsersNew%2Fdev2", "later");
  WriteFile(dir_ / "remote_config.toml", "Prize1 = 1\n");
  WriteFile(dir_ / "device_id", "dev9");

  // ...and the restore brings back the moment of the backup.
  ASSERT_EQ(Db({"restore", backup}, nullptr, &err), 0) << err;
  JsonStore s(file_);
  json tree = s.Get("/");
  const size_t copied = GapFreeCount(tree["Counter"]);
  EXPECT_NE(copied, SIZE_MAX) << "the copy is not one moment: " << tree["Counter"].dump();
  EXPECT_GE(copied, before);
  tree.erase("Counter");
  EXPECT_EQ(tree, (json{{"UsersNew", {{"dev1", {{"Name", "Ann"}, {"Score", 7}, {"Email", "ann@example.com"}}}}},
                        {"LastResetDate", "2026-12-21"}}));
  EXPECT_EQ(Accounts(file_), accounts);
  EXPECT_EQ(ReadFile(dir_ / "backend_files" / "UsersNew%2Fdev1"), photo);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "backend_files" / "UsersNew%2Fdev2"));
  EXPECT_EQ(ReadFile(dir_ / "remote_config.toml"), "Prize1 = 500\n");
  EXPECT_EQ(ReadFile(dir_ / "device_id"), "dev1");
}

TEST_F(DbToolTest, RestoreRefusesWhatIsNotThisKindOfBackupAndChangesNothing) {
  S().Set("/UsersNew/dev1/Score", 3);
  const json before = S().Get("/");
  const std::string notBackup = (dir_ / "board.json").string();
  WriteFile(notBackup, R"({"UsersNew":{}})");
  // A server's backup is made from a store without accounts or files.
  const std::string serverStore = (dir_ / "server.sqlite").string();
  { JsonStore(serverStore).Set("/~server/devices/dev1/hash", "00"); }
  const std::string serverBackup = (dir_ / "server.backup").string();
  store_backup::BackupStore("sqlite:" + serverStore, serverBackup);
  // A backup cut short is refused too.
  const std::string cut = (dir_ / "cut.backup").string();
  WriteFile(cut, ReadFile(serverBackup).substr(0, 3000));

  for (const auto& [file, says] : std::vector<std::pair<std::string, std::string>>{
           {notBackup, "not a backup"}, {serverBackup, "server's backup"}, {cut, "backup"}}) {
    std::string err;
    EXPECT_EQ(Db({"restore", file}, nullptr, &err), 1) << file;
    EXPECT_NE(err.find(says), std::string::npos) << err;
    EXPECT_EQ(JsonStore(file_).Get("/"), before) << file;
  }
  std::string err;
  EXPECT_EQ(ChildProcess::Run({std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-db", "--db", "sqlite:" + file_,
                               "restore", notBackup},
                              nullptr, &err),
            1);
  EXPECT_NE(err.find("not a backup"), std::string::npos) << err;
  EXPECT_EQ(JsonStore(file_).Get("/"), before);
}

// A server's store backed up and restored offline (twinpix-db --db), across SQLite and PostgreSQL.
class DbToolStoreTest : public AnyStoreTest {
 protected:
  int Db(std::vector<std::string> args, std::string* err = nullptr) {
    args.insert(args.begin(), std::string(TWINPIX_BINARY_DIR) + "/apps/twinpix-db");
    std::string e;
    int code = ChildProcess::Run(args, nullptr, &e);
    if (err) *err = e;
    return code;
  }
  std::string Url() const { return Postgres() ? schema_.Url() : "sqlite:" + file_; }
};

TEST_P(DbToolStoreTest, BackupRestoresIntoEitherStoreKeyForKey) {
  const json tree = {
      {"UsersNew", {{"dev1", {{"Name", "Ann"}, {"Score", 7}, {"Rate", 0.5}}}, {"Top Score 1", {{"Score", 1}}}}},
      {"LastResetDate", "2026-12-21"},
      {"~server",
       {{"devices", {{"dev1", {{"hash", std::string(64, 'a')}, {"created", 1798928112413}}}}},
        {"files", {{"UsersNew%2Fdev1", {{"data", "iVBORw0KGgo="}, {"size", 8}}}}},
        {"config", {{"Prize1", 100}, {"UPDATE", "0.1.0"}}},
        {"analytics", {{"counts", {{"level_started", 3}}}}}}}};
  S().Set("/", tree);
  const std::string backup = (dir_ / "store.backup").string();
  std::string err;
  ASSERT_EQ(Db({"--db", Url(), "backup", backup}, &err), 0) << err;
  EXPECT_EQ(store_backup::ReadServerBackup(backup), tree);

  // Into a new SQLite store; from there, back into the first store after it was changed.
  const std::string other = "sqlite:" + (dir_ / "other.sqlite").string();
  ASSERT_EQ(Db({"--db", other, "restore", backup}, &err), 0) << err;
  EXPECT_EQ(JsonStore::Open(other)->Get("/"), tree);
  const std::string again = (dir_ / "again.backup").string();
  ASSERT_EQ(Db({"--db", other, "backup", again}, &err), 0) << err;
  S().Set("/UsersNew/dev1/Score", 100);
  S().Set("/~server/devices/dev2/hash", "bb");
  store_.reset();
  ASSERT_EQ(Db({"--db", Url(), "restore", again}, &err), 0) << err;
  Reopen();
  EXPECT_EQ(S().Get("/"), tree);
}

TWINPIX_ON_ANY_STORE(DbToolStoreTest);

}  // namespace
