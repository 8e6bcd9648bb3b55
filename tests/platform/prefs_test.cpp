#include "platform/storage/prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "fixtures/store_file.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace {

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Close();
    std::string tmpl = (fs::temp_directory_path() / "twinpix-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = (dir_ / "prefs.db").string();
  }
  void TearDown() override {
    PlayerPrefs::Close();
    PlayerPrefs::SetWriteErrorHandler(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string file_;
};

TEST_F(PrefsTest, InMemoryDefaultsAndTypeReplacement) {
  EXPECT_FALSE(PlayerPrefs::IsOpen());
  EXPECT_EQ(PlayerPrefs::GetInt("progressI", 1), 1);
  EXPECT_EQ(PlayerPrefs::GetString("SignedInEmail"), "");
  EXPECT_FALSE(PlayerPrefs::HasKey("Sound"));

  PlayerPrefs::SetInt("Sound", 0);  // a stored 0 still counts as present
  EXPECT_TRUE(PlayerPrefs::HasKey("Sound"));
  EXPECT_EQ(PlayerPrefs::GetInt("Sound", 1), 0);

  // A key holds one type at a time; reading it as the other gives the reader's default.
  PlayerPrefs::SetString("k", "12");
  EXPECT_EQ(PlayerPrefs::GetInt("k", -5), -5);
  PlayerPrefs::SetInt("k", 7);
  EXPECT_EQ(PlayerPrefs::GetString("k", "none"), "none");
  EXPECT_EQ(PlayerPrefs::GetInt("k"), 7);

  // Keys are case-sensitive.
  EXPECT_FALSE(PlayerPrefs::HasKey("sound"));
}

TEST_F(PrefsTest, ValuesSurviveReopenWithTypesAndOddKeys) {
  PlayerPrefs::Open(file_);
  PlayerPrefs::SetInt("COINS_AMOUNT", 2147483647);
  PlayerPrefs::SetInt("SelectedAvatar", -1);
  PlayerPrefs::SetString("LvlProgressAnime7", "7^5^2^0");
  PlayerPrefs::SetString("digits", "0042");
  PlayerPrefs::SetString("x'); DROP TABLE prefs;--", "it's \"quoted\"");
  PlayerPrefs::SetString("swap", "text");
  PlayerPrefs::SetInt("swap", 3);
  PlayerPrefs::Close();
  EXPECT_FALSE(PlayerPrefs::HasKey("COINS_AMOUNT"));  // closed: back to an empty memory store

  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetInt("COINS_AMOUNT"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetInt("SelectedAvatar"), -1);
  EXPECT_EQ(PlayerPrefs::GetString("LvlProgressAnime7"), "7^5^2^0");
  EXPECT_EQ(PlayerPrefs::GetString("digits"), "0042");  // text that looks like a number stays text
  EXPECT_EQ(PlayerPrefs::GetInt("digits", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("x'); DROP TABLE prefs;--"), "it's \"quoted\"");
  EXPECT_EQ(PlayerPrefs::GetInt("swap"), 3);
  EXPECT_EQ(PlayerPrefs::GetString("swap", "gone"), "gone");
  EXPECT_EQ(PlayerPrefs::All().size(), 6u);
}

// A number wider than 32 bits in the file (put there by another tool) reads as the nearest int
// with a warning, never as its low 32 bits.
TEST_F(PrefsTest, StoredNumbersBeyond32BitsAreClampedAndLogged) {
  PlayerPrefs::Open(file_);
  PlayerPrefs::SetInt("kept", 7);
  PlayerPrefs::Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO prefs(key, value) VALUES ('COINS_AMOUNT', 4294967346), "
                         "('diamonds', -4294967346), ('TOTAL_GAMES_WON', 2147483648)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  LogCapture log;
  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetInt("COINS_AMOUNT"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetInt("diamonds"), -2147483647 - 1);
  EXPECT_EQ(PlayerPrefs::GetInt("TOTAL_GAMES_WON"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 7);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "prefs: COINS_AMOUNT holds 4294967346, beyond a 32-bit number; read as 2147483647"));
  EXPECT_EQ(log.Count("beyond a 32-bit number"), 3);
}

TEST_F(PrefsTest, SetSurvivesSigkillRightAfterIt) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlayerPrefs::Open(file_);
    PlayerPrefs::SetInt("TOTAL_GAMES_WON", 3);
    PlayerPrefs::SetString("LastRewardTime", "2024-05-06 10:00:00");
    PlayerPrefs::SetInt("TOTAL_GAMES_WON", 4);
    kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  // Nothing was checkpointed: the sets live only in the write-ahead log.
  ASSERT_TRUE(fs::exists(file_ + "-wal"));
  EXPECT_GT(fs::file_size(file_ + "-wal"), 0u);

  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetInt("TOTAL_GAMES_WON"), 4);
  EXPECT_EQ(PlayerPrefs::GetString("LastRewardTime"), "2024-05-06 10:00:00");

  PlayerPrefs::Save();
  EXPECT_EQ(fs::file_size(file_ + "-wal"), 0u);  // checkpoint folded the log into the file
}

TEST_F(PrefsTest, DumpJsonAndAllAreSortedAndTyped) {
  PlayerPrefs::SetInt("b", 10);
  PlayerPrefs::SetString("a", "12");
  PlayerPrefs::SetString("c", "line\n\"q\" \xE4\xB8\xAD");
  std::string dump = PlayerPrefs::DumpJson();
  EXPECT_EQ(dump.find('\n'), std::string::npos);
  EXPECT_EQ(dump, "{\"a\":\"12\",\"b\":10,\"c\":\"line\\n\\\"q\\\" \xE4\xB8\xAD\"}");

  auto all = PlayerPrefs::All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].key, "a");
  EXPECT_FALSE(all[0].isInt);
  EXPECT_EQ(all[1].key, "b");
  EXPECT_TRUE(all[1].isInt);
  EXPECT_EQ(all[1].intValue, 10);

  PlayerPrefs::SetString("bad", "\xff\xfe");  // not UTF-8: still dumps
  EXPECT_NO_THROW(nlohmann::json::parse(PlayerPrefs::DumpJson()));
  PlayerPrefs::Close();
  EXPECT_EQ(PlayerPrefs::DumpJson(), "{}");
}

TEST_F(PrefsTest, OpenFailureThrowsAndLeavesMemoryStore) {
  std::string blocker = (dir_ / "file").string();
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  EXPECT_THROW(PlayerPrefs::Open(blocker + "/prefs.db"), std::runtime_error);
  EXPECT_FALSE(PlayerPrefs::IsOpen());
  PlayerPrefs::SetInt("still", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("still"), 1);
}

// A kill at each point of a nested transaction: its sets are stored all together or not at all.
TEST_F(PrefsTest, TransactionLandsWholeOrNotAtAll) {
  enum KillPoint { InsideInner, AfterInnerEnded, AfterOuterEnded };
  for (KillPoint point : {InsideInner, AfterInnerEnded, AfterOuterEnded}) {
    SCOPED_TRACE(point);
    fs::remove(file_);
    fs::remove(file_ + "-wal");
    fs::remove(file_ + "-shm");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlayerPrefs::Open(file_);
      PlayerPrefs::SetInt("before", 1);
      {
        PlayerPrefs::Transaction outer;
        PlayerPrefs::SetString("LvlProgressAnime4", "4^5^0^1^2^3^4");
        {
          PlayerPrefs::Transaction inner;
          PlayerPrefs::SetInt("COINS_AMOUNT", 50);
          PlayerPrefs::Save();  // waits for the outermost end
          // Reads see a set at once, before it is stored.
          if (PlayerPrefs::GetInt("COINS_AMOUNT") != 50) _exit(3);
          if (point == InsideInner) kill(getpid(), SIGKILL);
        }
        PlayerPrefs::SetInt("LvlSolvedAnime4", 2);
        if (point == AfterInnerEnded) kill(getpid(), SIGKILL);
      }
      kill(getpid(), SIGKILL);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);

    nlohmann::json expected = {{"before", 1}};
    if (point == AfterOuterEnded)
      expected.update({{"LvlProgressAnime4", "4^5^0^1^2^3^4"}, {"COINS_AMOUNT", 50}, {"LvlSolvedAnime4", 2}});
    EXPECT_EQ(store_file::Rows(file_), expected);
  }
}

// Another process holds the write lock: every set is kept, read at once, and lands in order once
// the lock is free; nothing waits for the lock meanwhile.
TEST_F(PrefsTest, BusyStoreKeepsEverySetUntilItLands) {
  store_file::LockHolder lock(file_);
  ASSERT_TRUE(lock.ok());
  PlayerPrefs::Open(file_);  // reading is not blocked by another writer
  PlayerPrefs::SetInt("COINS_AMOUNT", 50);
  PlayerPrefs::SetString("LvlProgressAnime0", "0^5^0^1^2^3^4");
  {
    PlayerPrefs::Transaction win;
    PlayerPrefs::SetInt("TOTAL_GAMES_WON", 1);
    PlayerPrefs::SetInt("LvlSolvedAnime0", 2);
  }
  PlayerPrefs::SetInt("COINS_AMOUNT", 250);  // the later value must win in the file too
  PlayerPrefs::Save();
  const nlohmann::json expected = {{"COINS_AMOUNT", 250},
                                   {"LvlProgressAnime0", "0^5^0^1^2^3^4"},
                                   {"TOTAL_GAMES_WON", 1},
                                   {"LvlSolvedAnime0", 2}};
  for (const auto& [key, value] : expected.items()) {
    if (value.is_number()) EXPECT_EQ(PlayerPrefs::GetInt(key), value.get<int>()) << key;
    else EXPECT_EQ(PlayerPrefs::GetString(key), value.get<std::string>()) << key;
  }
  EXPECT_EQ(store_file::Rows(file_), nlohmann::json::object()) << "the lock holder has not let go yet";
  EXPECT_FALSE(PlayerPrefs::Flush(0.2));

  lock.Release();
  ASSERT_TRUE(lock.Wait());
  EXPECT_TRUE(PlayerPrefs::Flush(10));
  EXPECT_EQ(store_file::Rows(file_), expected);
  EXPECT_EQ(PlayerPrefs::WriteError(), "");

  PlayerPrefs::SetInt("HintsCount", 3);  // the store is free again: no set is left behind
  EXPECT_TRUE(PlayerPrefs::Flush(10));
  EXPECT_EQ(store_file::Rows(file_).value("HintsCount", 0), 3);
}

// Close waits for sets still waiting on the lock, but only so long.
TEST_F(PrefsTest, CloseWaitsBoundedForTheLock) {
  for (bool releasedInTime : {true, false}) {
    SCOPED_TRACE(releasedInTime);
    fs::remove(file_);
    store_file::LockHolder lock(file_);
    ASSERT_TRUE(lock.ok());
    PlayerPrefs::Open(file_);
    PlayerPrefs::SetInt("TOTAL_GAMES_WON", 9);
    LogCapture log;
    if (releasedInTime) lock.Release("", 300);
    PlayerPrefs::Close();
    lock.Release();
    ASSERT_TRUE(lock.Wait());
    EXPECT_EQ(store_file::Rows(file_).contains("TOTAL_GAMES_WON"), releasedInTime);
    EXPECT_EQ(log.Has(LogLevel::Error, "prefs: 1 changes not stored: the store stayed locked by another process"),
              !releasedInTime);
  }
}

// A store that refuses writes for good: each refused key is logged, the player is told once, and
// the values stay readable for the run. The same when the refusal meets a write kept while busy.
TEST_F(PrefsTest, RefusedWritesAreToldOnce) {
  int told = 0;
  std::string reason;
  auto handler = [&](const std::string& r) {
    ++told;
    reason = r;
  };

  ASSERT_TRUE(store_file::Prepare(file_, store_file::kRefuseWrites));
  PlayerPrefs::Open(file_);
  LogCapture log;
  PlayerPrefs::SetInt("Sound", 1);  // before anyone listens: told when the handler comes
  PlayerPrefs::SetWriteErrorHandler(handler);
  EXPECT_EQ(told, 1);
  PlayerPrefs::SetString("LvlProgressAnime2", "2^5^1");
  {
    PlayerPrefs::Transaction win;
    PlayerPrefs::SetInt("COINS_AMOUNT", 50);
    PlayerPrefs::SetInt("LvlSolvedAnime2", 2);
  }
  EXPECT_EQ(told, 1);
  EXPECT_NE(reason.find("writes refused"), std::string::npos) << reason;
  EXPECT_EQ(PlayerPrefs::WriteError(), reason);
  for (const char* key : {"Sound", "LvlProgressAnime2", "COINS_AMOUNT", "LvlSolvedAnime2"})
    EXPECT_TRUE(log.Has(LogLevel::Error, std::string("prefs: cannot store ") + key + ": writes refused")) << key;
  EXPECT_EQ(PlayerPrefs::GetInt("COINS_AMOUNT"), 50);
  EXPECT_EQ(PlayerPrefs::GetString("LvlProgressAnime2"), "2^5^1");
  PlayerPrefs::Close();
  EXPECT_EQ(store_file::Rows(file_), nlohmann::json::object());

  // Busy first, refused when the lock is let go: found by the store's own thread.
  fs::remove(file_);
  told = 0;
  store_file::LockHolder lock(file_);
  ASSERT_TRUE(lock.ok());
  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::WriteError(), "") << "a new store starts without the old one's error";
  PlayerPrefs::SetInt("TOTAL_GAMES_WON", 1);
  PlayerPrefs::SetInt("COINS_AMOUNT", 50);
  EXPECT_EQ(told, 0);
  lock.Release("CREATE TRIGGER refuse BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'writes refused'); END;");
  ASSERT_TRUE(lock.Wait());
  EXPECT_TRUE(PlayerPrefs::Flush(10));
  EXPECT_EQ(told, 1);
  EXPECT_NE(PlayerPrefs::WriteError().find("writes refused"), std::string::npos);
  EXPECT_TRUE(log.Has(LogLevel::Error, "prefs: cannot store COINS_AMOUNT: writes refused"));
  EXPECT_EQ(PlayerPrefs::GetInt("TOTAL_GAMES_WON"), 1);
}

}  // namespace
