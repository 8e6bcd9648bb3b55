#pragma once
// A fresh folder under the build tree for one test, and a store file in it.
#include "fixtures/remove_tree.h"
#include "store/json_store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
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
// (scripts/test starts a throwaway cluster and sets it); each test gets a schema of its own, so
// tests may run side by side on one database.
class AnyStoreTest : public StoreTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (GetParam() != "postgres") return;
    store_.reset();
    const char* base = std::getenv("TWINPIX_TEST_POSTGRES_URL");
    if (!base || !*base) GTEST_SKIP() << "TWINPIX_TEST_POSTGRES_URL is not set: the PostgreSQL store is not tested";
    base_ = base;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    uint64_t h = 14695981039346656037ull;
    for (char c : std::string(info->test_suite_name()) + "." + info->name()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "store_test_%016llx", static_cast<unsigned long long>(h));
    schema_ = name;
    Admin("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
    url_ = base_ + (base_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    store_ = JsonStore::Open(url_);
  }
  void TearDown() override {
    store_.reset();
    if (!schema_.empty()) Admin("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    StoreTest::TearDown();
  }
  bool Postgres() const { return !url_.empty(); }
  // Another client of the same database, as another process would be.
  std::unique_ptr<JsonStore> OpenAnother() {
    if (Postgres()) return JsonStore::Open(url_);
    return std::make_unique<JsonStore>(file_, JsonStore::Options{false});
  }
  void Reopen() {
    store_.reset();
    store_ = OpenAnother();
  }

  // Runs SQL made only of the test's own schema name.
  void Admin(const std::string& sql) {
    PGconn* c = PQconnectdb(base_.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
    PGresult* r = PQexec(c, ("SET client_min_messages = warning; " + sql).c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
  }

  std::string base_, schema_, url_;
};

#define TWINPIX_ON_ANY_STORE(suite)                                                             \
  INSTANTIATE_TEST_SUITE_P(Stores, suite, ::testing::Values(std::string("sqlite"), std::string("postgres")), \
                           [](const ::testing::TestParamInfo<std::string>& i) { return i.param; })
