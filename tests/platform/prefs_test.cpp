#include "platform/storage/prefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

}  // namespace
