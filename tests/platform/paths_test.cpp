/*
 * Checks path joining, name checks, whole-file reads and writes, and the data folder against a
 * real temporary directory. The fixture makes a fresh directory for each of its tests and deletes
 * it afterwards. Tests set up files or folders that make a call succeed or fail, then look at the
 * result, the exception and the names left behind.
 */
#include "platform/storage/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "twinpix-paths-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    Paths::SetDataFolder("");
    // remove_all cannot empty a folder that lacks write permission, and one test leaves such a
    // folder. The loop body runs on a folder before the iterator steps into it, so access is
    // granted in time.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    for (auto& e : fs::recursive_directory_iterator(dir_)) {
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(dir_);
  }
  // Directory order is unspecified, hence the sort. Hidden names are listed too, so a leftover
  // temporary shows up whatever it is called.
  std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST(Paths, CombineAndSafeComponents) {
  EXPECT_EQ(Paths::Combine("a", "b"), "a/b");
  EXPECT_EQ(Paths::Combine("a/", "b"), "a/b");
  EXPECT_EQ(Paths::Combine("", "b"), "b");
  EXPECT_EQ(Paths::Combine(std::string("/data"), "Anime", "Original", "12.jpg"), "/data/Anime/Original/12.jpg");

  for (const char* ok : {"12.jpg", "Anime", "a b", ".hidden"}) EXPECT_TRUE(Paths::IsSafeComponent(ok)) << ok;
  // A backslash is refused like a slash, even where it is a legal name character.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "x\n"}) {
    EXPECT_FALSE(Paths::IsSafeComponent(bad)) << bad;
  }
}

TEST_F(PathsTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  std::string file = (dir_ / "pic.jpg").string();
  // The second content is far shorter, 3 bytes after 100000, so a leftover tail of the old data
  // would show.
  std::vector<std::uint8_t> first(100000, 7), second = {1, 2, 3};
  Paths::WriteAllBytesAtomic(file, first);
  EXPECT_EQ(Paths::ReadAllBytes(file), first);
  Paths::WriteAllBytesAtomic(file, second);
  EXPECT_EQ(Paths::ReadAllBytes(file), second);
  Paths::WriteAllTextAtomic(file, "");
  EXPECT_TRUE(Paths::ReadAllBytes(file).empty());
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"pic.jpg"});

  EXPECT_TRUE(Paths::FileExists(file));
  EXPECT_FALSE(Paths::DirectoryExists(file));
  EXPECT_TRUE(Paths::DeleteFile(file));
  EXPECT_FALSE(Paths::DeleteFile(file));
  EXPECT_FALSE(Paths::FileExists(file));
}

TEST_F(PathsTest, FailedWritesThrowAndLeaveNoTemporary) {
  // The rename fails after the temporary is written: the target is a folder.
  fs::create_directory(dir_ / "target");
  EXPECT_THROW(Paths::WriteAllTextAtomic((dir_ / "target").string(), "data"), std::runtime_error);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"target"});

  // The folder is a file.
  std::ofstream(dir_ / "plain") << "x";
  // Caught by hand because the message must name the path, and EXPECT_THROW checks only the type.
  try {
    Paths::WriteAllTextAtomic((dir_ / "plain" / "f").string(), "data");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("plain/f"), std::string::npos) << e.what();
  }

  // A read-only folder keeps its old file intact (permissions do not bind root).
  if (geteuid() != 0) {
    fs::create_directory(dir_ / "ro");
    std::string file = (dir_ / "ro" / "keep").string();
    Paths::WriteAllTextAtomic(file, "old");
    // Without write permission no entry in the folder can be created or renamed, yet "keep" itself
    // stays writable. Overwriting it in place would succeed here and lose "old".
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(Paths::WriteAllTextAtomic(file, "new"), std::runtime_error);
    EXPECT_EQ(Paths::ReadAllText(file), "old");
    EXPECT_EQ(Names(dir_ / "ro"), std::vector<std::string>{"keep"});
  }
}

TEST_F(PathsTest, ReadErrorsNameTheFile) {
  // On Linux a folder can be opened for reading and fails only at the read itself, so dir_ meets a
  // later error than the missing file.
  for (const fs::path& p : {dir_ / "missing.bin", dir_}) {
    try {
      Paths::ReadAllBytes(p.string());
      ADD_FAILURE() << "no error for " << p;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
    }
  }
}

TEST_F(PathsTest, DataFolderIsCreatedOnFirstUse) {
  std::string custom = (dir_ / "a" / "b").string();
  Paths::SetDataFolder(custom);
  EXPECT_FALSE(Paths::DirectoryExists(custom));
  EXPECT_EQ(Paths::DataFolder(), custom);
  EXPECT_TRUE(Paths::DirectoryExists(custom));

  // The default follows XDG_DATA_HOME.
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv; old serves afterwards only to
  // tell unset from set.
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  Paths::SetDataFolder("");
  EXPECT_EQ(Paths::DataFolder(), (dir_ / "twinpix").string());
  EXPECT_TRUE(Paths::DirectoryExists((dir_ / "twinpix").string()));
  if (old) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }

  // None of the three levels exists yet, so the parents have to be made too.
  Paths::CreateDirectory((dir_ / "x" / "y" / "z").string());
  EXPECT_TRUE(Paths::DirectoryExists((dir_ / "x" / "y" / "z").string()));
  std::ofstream(dir_ / "plain") << "x";
  EXPECT_THROW(Paths::CreateDirectory((dir_ / "plain" / "q").string()), std::runtime_error);
}

}  // namespace
