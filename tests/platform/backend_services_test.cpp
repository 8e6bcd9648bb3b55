/*
 * Checks the embedded backend's object store, accounts and remote config, one test for each. Calls
 * go through the opened services, and Wait turns the returned task into a finished one whose
 * result or error kind is compared. The tests also look behind the interface at the data folder:
 * object files, database files and the editable config text. The config test replaces the clock
 * with a number it moves by hand, so its time windows pass without sleeping.
 */
#include "backend_fixture.h"
#include "platform/backend/embedded_backend.h"
#include "platform/storage/paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST_F(BackendTest, FileStoreTellsMissingAndTooLargeApart) {
  auto files = Open().StorageRoot();
  auto avatar = files.Child("UsersNew").Child("dev-1");
  Bytes picture(1000, 7);
  ASSERT_TRUE(Wait(avatar.PutBytes(picture)).IsSucceeded());

  // The argument is an inclusive size limit: the 1000-byte object passes at 1000 and is refused at
  // 999.
  EXPECT_EQ(Wait(avatar.GetBytes(1000)).Result(), picture);
  const auto big = Wait(avatar.GetBytes(999));
  EXPECT_EQ(big.Error().kind, BackendErrorKind::ObjectTooLarge);
  EXPECT_NE(big.Error().message.find("1000 bytes"), std::string::npos);
  EXPECT_EQ(Wait(files.Child("UsersNew/dev-2").GetBytes(1000)).Error().kind, BackendErrorKind::ObjectNotFound);

  // An object and a folder of the same name do not meet; odd keys stay inside the store's folder.
  ASSERT_TRUE(Wait(files.Child("UsersNew").PutBytes(Bytes{1})).IsSucceeded());
  ASSERT_TRUE(Wait(files.Child("odd/..x/%2F~ ü").PutBytes(Bytes{2})).IsSucceeded());
  EXPECT_EQ(Wait(files.Child("odd/..x/%2F~ ü").GetBytes(10)).Result(), Bytes{2});
  EXPECT_EQ(Wait(avatar.GetBytes(1000)).Result(), picture);
  // Objects lie flat in one folder, since a slash in a key creates no directory. That is how
  // UsersNew and UsersNew/dev-1 can both hold bytes.
  for (const auto& entry : fs::directory_iterator(fs::path(dir_) / "backend_files")) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  }
  // Covers parent and current-folder segments, an empty key, an empty segment and a control
  // character. The earlier ..x is accepted because it merely starts with dots.
  for (const char* bad : {"UsersNew/../../escape", "a/./b", "", "a//b", "a/\x01"}) {
    EXPECT_EQ(Wait(files.Child(bad).PutBytes(Bytes{3})).Error().kind, BackendErrorKind::InvalidArgument) << bad;
  }
  // Joined naively to backend_files, the first bad key would climb two levels from UsersNew and
  // land exactly here.
  EXPECT_FALSE(fs::exists(fs::path(dir_) / "escape"));

  // Replacing keeps the object whole; removing makes it missing.
  ASSERT_TRUE(Wait(avatar.PutBytes(Bytes(10, 1))).IsSucceeded());
  // The limit is far above the size, so a result of 10 bytes shows that nothing of the earlier
  // 1000 is left.
  EXPECT_EQ(Wait(avatar.GetBytes(262144)).Result().size(), 10u);
  ASSERT_TRUE(Wait(avatar.Delete()).IsSucceeded());
  EXPECT_EQ(Wait(avatar.GetBytes(262144)).Error().kind, BackendErrorKind::ObjectNotFound);
  EXPECT_EQ(Wait(avatar.Delete()).Error().kind, BackendErrorKind::ObjectNotFound);
}

TEST_F(BackendTest, AccountsSignInOnlyWithTheRightPassword) {
  auto& b = Open();
  const std::string password = "ann@example.comVexoQirm";
  const auto made = Wait(b.auth->CreateAccount("Ann@Example.com", password));
  ASSERT_TRUE(made.IsSucceeded()) << made.Error().message;
  // The address is returned as typed, although sign-in and the duplicate check ignore case.
  EXPECT_EQ(made.Result().email, "Ann@Example.com");
  EXPECT_EQ(made.Result().uid.size(), 28u);

  struct Case {
    std::string email, password;
    BackendErrorKind kind;
  } cases[] = {
      {"ann@example.com", password, BackendErrorKind::None},  // addresses match without case
      {"Ann@Example.com", password + "x", BackendErrorKind::InvalidCredentials},
      {"Ann@Example.com", "", BackendErrorKind::InvalidCredentials},
      {"bob@example.com", password, BackendErrorKind::InvalidCredentials},
  };
  for (const auto& c : cases) {
    // Starts each case signed out, so CurrentUser afterwards reflects this attempt alone.
    b.auth->SignOut();
    const auto in = Wait(b.auth->SignIn(c.email, c.password));
    EXPECT_EQ(in.Error().kind, c.kind) << c.email << " " << c.password;
    EXPECT_EQ(b.auth->CurrentUser().has_value(), c.kind == BackendErrorKind::None);
    if (in.IsSucceeded()) {
      EXPECT_EQ(in.Result().uid, made.Result().uid);
    }
  }

  // Differs from the first account in case alone, so it counts as taken.
  EXPECT_EQ(Wait(b.auth->CreateAccount("ANN@example.com", "another1")).Error().kind, BackendErrorKind::EmailAlreadyInUse);
  EXPECT_EQ(Wait(b.auth->CreateAccount("no-at-sign", "secret12")).Error().kind, BackendErrorKind::InvalidEmail);
  EXPECT_EQ(Wait(b.auth->CreateAccount("c@x.org", "12345")).Error().kind, BackendErrorKind::WeakPassword);

  // Only an argon2id hash of the password reaches the disk.
  backend_ = BackendServices{};
  std::string file;
  // SQLite may keep recent rows in the write-ahead log, so both files are searched. The log can be
  // absent once the database is closed.
  for (const char* name : {"backend.sqlite", "backend.sqlite-wal"}) {
    if (Paths::FileExists(Paths::Combine(dir_, name))) file += Paths::ReadAllText(Paths::Combine(dir_, name));
  }
  EXPECT_EQ(file.find(password), std::string::npos);
  // Finding the hash prefix also shows that the account row is in the text searched, which gives
  // the check above its meaning.
  EXPECT_NE(file.find("$argon2id$"), std::string::npos);

  // The account outlives the process.
  auto again = OpenEmbeddedBackend(dir_, FastOptions());
  EXPECT_TRUE(Wait(again.auth->SignIn("ann@example.com", password)).IsSucceeded());
}

TEST_F(BackendTest, RemoteConfigFetchActivateCacheAndThrottle) {
  // Milliseconds since 1970. Atomic, so the backend may read the clock from another thread while
  // the test moves it.
  std::atomic<int64_t> now{1'800'000'000'000};
  EmbeddedBackendOptions options;
  options.fetchLimit = 2;
  options.fetchWindowS = 60;
  options.nowMs = [&] { return now.load(); };
  auto& rc = *Open(options).remoteConfig;
  const std::string file = Paths::Combine(dir_, "remote_config.toml");
  // Opening the backend in an empty folder writes the shipped defaults there.
  EXPECT_EQ(Paths::ReadAllText(file), ShippedRemoteConfig());
  EXPECT_EQ(rc.LastFetch().status, FetchStatus::Pending);

  // Fetched values count only once activated.
  ASSERT_TRUE(Wait(rc.Fetch(0)).IsSucceeded());
  EXPECT_EQ(rc.LastFetch().status, FetchStatus::Success);
  EXPECT_EQ(rc.GetInt64("Prize1"), 0);
  EXPECT_TRUE(Wait(rc.Activate()).Result());
  EXPECT_EQ(rc.GetInt64("Prize1"), 100);
  EXPECT_EQ(rc.GetString("UPDATE"), "0.1.0");
  EXPECT_DOUBLE_EQ(rc.GetDouble("UPDATEINT"), 0.1);
  EXPECT_EQ(rc.GetString("Prize410"), "10");
  EXPECT_EQ(rc.GetInt64("UPDATE"), 0);  // not a number
  EXPECT_EQ(rc.GetInt64("Unknown"), 0);
  EXPECT_EQ(rc.GetString("Unknown"), "");
  EXPECT_FALSE(Wait(rc.Activate()).Result());  // nothing new

  // An operator's edit reaches the next fetch, unless the cache is still fresh.
  Paths::WriteAllTextAtomic(file, "Prize1 = 5000000000\nUPDATEINT = 1.23\n");
  // One second later the cached fetch is well within 3600 seconds, so the edited file is not read.
  // That call uses up no slot either: the Fetch(0) after it is still the second of two allowed.
  now += 1000;
  ASSERT_TRUE(Wait(rc.Fetch(3600)).IsSucceeded());
  Wait(rc.Activate());
  EXPECT_EQ(rc.GetInt64("Prize1"), 100);
  ASSERT_TRUE(Wait(rc.Fetch(0)).IsSucceeded());
  Wait(rc.Activate());
  EXPECT_EQ(rc.GetInt64("Prize1"), 5000000000);
  // Activation replaces the whole set of values; a key missing from the new file does not keep its
  // old value.
  EXPECT_EQ(rc.GetInt64("Prize2"), 0);  // gone from the file

  // A third fetch within the window is throttled until the first leaves it; values stay.
  now += 1000;
  const auto throttled = Wait(rc.Fetch(0));
  EXPECT_EQ(throttled.Error().kind, BackendErrorKind::Throttled);
  FetchInfo info = rc.LastFetch();
  EXPECT_EQ(info.status, FetchStatus::Throttled);
  // Counted from the first fetch at the start time, not from this refused attempt two seconds
  // later.
  EXPECT_EQ(info.throttledEndMs, 1'800'000'000'000 + 60'000);
  EXPECT_NE(throttled.Error().message.find("2027-01-15T08:01:00Z"), std::string::npos) << throttled.Error().message;
  EXPECT_EQ(rc.GetInt64("Prize1"), 5000000000);
  // Exactly at the end of the window the first fetch no longer counts, so one slot is free.
  now = info.throttledEndMs;
  EXPECT_TRUE(Wait(rc.Fetch(0)).IsSucceeded());

  // A file that does not parse is a failure of its own.
  Paths::WriteAllTextAtomic(file, "Prize1 = = 3\n");
  // A further full minute moves the last successful fetch out of the window, so the error comes
  // from parsing and not from throttling.
  now += 60'000;
  const auto broken = Wait(rc.Fetch(0));
  EXPECT_EQ(broken.Error().kind, BackendErrorKind::Storage);
  EXPECT_EQ(rc.LastFetch().status, FetchStatus::Failure);
  EXPECT_EQ(rc.GetInt64("Prize1"), 5000000000);
}

}  // namespace
