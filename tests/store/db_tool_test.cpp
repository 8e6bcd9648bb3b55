#include "fixtures/child_process.h"
#include "store_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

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

}  // namespace
