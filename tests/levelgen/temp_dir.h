#pragma once
// A fresh folder under the build tree for one test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::path(TWINPIX_BINARY_DIR) / "test-tmp" / "levelgen" /
            (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(Next()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string Path() const { return path_.string(); }
  std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

 private:
  static int Next() {
    static int n = 0;
    return ++n;
  }
  std::filesystem::path path_;
};
