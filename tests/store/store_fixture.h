#pragma once
// A fresh folder under the build tree for one test, and a store file in it.
#include "fixtures/remove_tree.h"
#include "store/json_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(TWINPIX_BINARY_DIR) / "test-tmp" / "store" /
           (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    file_ = (dir_ / "backend.sqlite").string();
    store_ = std::make_unique<JsonStore>(file_, JsonStore::Options{false});
  }
  void TearDown() override {
    store_.reset();
    RemoveTreeWhenFree(dir_);
  }
  JsonStore& S() { return *store_; }

  std::filesystem::path dir_;
  std::string file_;
  std::unique_ptr<JsonStore> store_;
};
