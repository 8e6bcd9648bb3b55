#pragma once
// A fresh folder under the build tree for one test, and a store file in it.
#include "fixtures/postgres_schema.h"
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

// The same test on SQLite and on PostgreSQL. The PostgreSQL run needs TWINPIX_TEST_POSTGRES_URL
// (scripts/test starts a throwaway cluster and sets it) and is skipped without it.
class AnyStoreTest : public StoreTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (GetParam() != "postgres") return;
    store_.reset();
    if (!schema_.Make()) GTEST_SKIP() << "TWINPIX_TEST_POSTGRES_URL is not set: the PostgreSQL store is not tested";
    store_ = JsonStore::Open(schema_.Url());
  }
  void TearDown() override {
    store_.reset();
    StoreTest::TearDown();
  }
  bool Postgres() const { return !schema_.Url().empty(); }
  // Another client of the same database, as another process would be.
  std::unique_ptr<JsonStore> OpenAnother() {
    if (Postgres()) return JsonStore::Open(schema_.Url());
    return std::make_unique<JsonStore>(file_, JsonStore::Options{false});
  }
  void Reopen() {
    store_.reset();
    store_ = OpenAnother();
  }

  TestSchema schema_;
};

#define TWINPIX_ON_ANY_STORE(suite)                                                             \
  INSTANTIATE_TEST_SUITE_P(Stores, suite, ::testing::Values(std::string("sqlite"), std::string("postgres")), \
                           [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })
