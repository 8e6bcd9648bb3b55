/*
 * Exercises the settings store through its static functions: typed defaults, values from a TOML
 * file, single key=value overrides on top of them, errors for bad input, and the hiding of secret
 * values. The store is shared by the whole process, so the fixture resets it before and after each
 * test and gives each test a temporary directory for its files. A last test, outside the fixture
 * because it changes no setting, compares the settings table with its documentation.
 */
#include "platform/storage/settings.h"

#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::ResetToDefaults();
    std::string tmpl = (fs::temp_directory_path() / "twinpix-settings-XXXXXX").string();
    // mkdtemp replaces the trailing X's in the buffer itself, so the string must be writable and
    // holds the real path only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    Settings::ResetToDefaults();
    fs::remove_all(dir_);
  }
  // Each call overwrites the same file, so a path returned earlier then leads to the new text. The
  // temporary stream closes at the end of its statement, which puts the text on disk before a
  // loader opens it.
  std::string WriteToml(const std::string& text) {
    std::string path = (dir_ / "settings.toml").string();
    std::ofstream(path) << text;
    return path;
  }
  // Returns the message of what f throws. If f throws nothing, the test is marked failed but goes
  // on with an empty string, so checks that some text is absent can't pass unnoticed.
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error";
    return "";
  }
  fs::path dir_;
};

TEST_F(SettingsTest, DefaultsAreTyped) {
  EXPECT_EQ(Settings::GetString("content.base_url"), "");
  EXPECT_TRUE(Settings::GetBool("content.store_original_bytes"));
  // 64 * 1024 * 1024.
  EXPECT_EQ(Settings::GetInt("content.cache_bytes"), 67108864);
  EXPECT_EQ(Settings::GetInt("http.max_transfers"), 6);
  EXPECT_DOUBLE_EQ(Settings::GetDouble("http.connect_timeout_s"), 10.0);
  EXPECT_DOUBLE_EQ(Settings::GetDouble("http.max_transfers"), 6.0);  // an int reads as a double too
  EXPECT_EQ(Settings::GetString("device.model"), "Desktop");
  EXPECT_EQ(Settings::GetString("app.version"), TWINPIX_VERSION);
  EXPECT_TRUE(Settings::GetBool("ads.is_test_ads"));
  for (const char* unit : {"ads.rewarded_unit", "ads.rewarded_test_unit", "ads.app_open_unit",
                           "ads.app_open_test_unit"}) {
    EXPECT_TRUE(std::regex_match(Settings::GetString(unit), std::regex("ca-app-pub-[0-9]{16}/[0-9]{10}"))) << unit;
  }
  EXPECT_THROW(Settings::GetInt("device.model"), std::invalid_argument);
  EXPECT_THROW(Settings::GetString("no.such"), std::invalid_argument);
}

TEST_F(SettingsTest, FileThenOverridesThenReset) {
  // A table header and a key join with a dot: fill_rate under [ads.sim] is read as
  // ads.sim.fill_rate.
  Settings::LoadFile(WriteToml(R"(
[content]
base_url = "http://127.0.0.1:9/levels/"
cache_bytes = 1024

[ads.sim]
fill_rate = 0.25
ad_length_s = 2
fail_show = true
)"));
  EXPECT_EQ(Settings::GetString("content.base_url"), "http://127.0.0.1:9/levels/");
  EXPECT_EQ(Settings::GetInt("content.cache_bytes"), 1024);
  EXPECT_DOUBLE_EQ(Settings::GetDouble("ads.sim.fill_rate"), 0.25);
  EXPECT_DOUBLE_EQ(Settings::GetDouble("ads.sim.ad_length_s"), 2.0);
  EXPECT_TRUE(Settings::GetBool("ads.sim.fail_show"));
  EXPECT_EQ(Settings::GetInt("http.max_transfers"), 6);  // not in the file

  // An override beats the value loaded from the file, here 1024. Its text is bare, without TOML
  // quotes, and 0 is accepted for false.
  Settings::Override("content.cache_bytes=2048");
  Settings::Override("device.model=SM-F916B");
  Settings::Override("ads.sim.fail_show=0");
  Settings::Override("app.store_url=https://x.example/?a=b");  // only the first '=' splits
  EXPECT_EQ(Settings::GetInt("content.cache_bytes"), 2048);
  EXPECT_EQ(Settings::GetString("device.model"), "SM-F916B");
  EXPECT_FALSE(Settings::GetBool("ads.sim.fail_show"));
  EXPECT_EQ(Settings::GetString("app.store_url"), "https://x.example/?a=b");

  // Drops the file's 1024 as well as the override's 2048.
  Settings::ResetToDefaults();
  EXPECT_EQ(Settings::GetInt("content.cache_bytes"), 67108864);
}

TEST_F(SettingsTest, BadKeysAndValuesAreErrorsNamingTheKey) {
  // An unknown key anywhere in the file rejects the whole file.
  std::string path = WriteToml("[http]\nmax_transfers = 2\n[content]\nbase_ulr = \"x\"\n");
  std::string err = ErrorOf([&] { Settings::LoadFile(path); });
  EXPECT_NE(err.find("content.base_ulr"), std::string::npos) << err;
  // The valid max_transfers = 2 stands before the bad key, so a loader that applied values as it
  // read them would leave 2 here.
  EXPECT_EQ(Settings::GetInt("http.max_transfers"), 6);

  struct Case {
    std::string toml;
    std::string key;
  };
  // In turn: a number in quotes, a fraction, a number above 2147483647 (the largest 32-bit int), a
  // number for a switch, a number for a string, and a plain value where a table belongs, for which
  // the error can name just the table.
  for (const Case& c : std::vector<Case>{{"[http]\nmax_transfers = \"6\"\n", "http.max_transfers"},
                                         {"[http]\nmax_transfers = 1.5\n", "http.max_transfers"},
                                         {"[http]\nmax_transfers = 9999999999\n", "http.max_transfers"},
                                         {"[audio]\nenabled = 1\n", "audio.enabled"},
                                         {"[device]\nmodel = 3\n", "device.model"},
                                         {"device = 3\n", "device"}}) {
    std::string e = ErrorOf([&] { Settings::LoadFile(WriteToml(c.toml)); });
    EXPECT_NE(e.find(c.key), std::string::npos) << c.toml << " -> " << e;
  }

  // The whole value must parse: 1s is refused although it starts with a digit.
  for (const char* o : {"http.max_transfers=abc", "http.max_transfers=", "http.connect_timeout_s=1s",
                        "ads.is_test_ads=yes", "nosuch.key=1"}) {
    std::string e = ErrorOf([&] { Settings::Override(o); });
    std::string key = std::string(o).substr(0, std::string(o).find('='));
    EXPECT_NE(e.find(key), std::string::npos) << o << " -> " << e;
  }
  EXPECT_THROW(Settings::Override("http.max_transfers"), std::invalid_argument);

  // A time-out of 0 means none to the HTTP client; so low a bound is refused, as is a size bound
  // that lets nothing through.
  for (const char* o : {"http.total_timeout_s=0", "http.connect_timeout_s=0.05", "http.total_timeout_s=-1",
                        "http.low_speed_time_s=0", "content.max_picture_pixels=0", "content.max_picture_bytes=-1"}) {
    std::string e = ErrorOf([&] { Settings::Override(o); });
    EXPECT_NE(e.find("must be at least"), std::string::npos) << o << " -> " << e;
  }
  // The lower bounds hold for files as well as overrides, and the refused values leave the default
  // of 60 in place.
  std::string low = ErrorOf([&] { Settings::LoadFile(WriteToml("[http]\ntotal_timeout_s = 0\n")); });
  EXPECT_NE(low.find("http.total_timeout_s"), std::string::npos) << low;
  EXPECT_DOUBLE_EQ(Settings::GetDouble("http.total_timeout_s"), 60);
  // 0.05 was refused above and 0.1 passes, so the bound lies between them and may itself be used.
  Settings::Override("http.connect_timeout_s=0.1");
  EXPECT_DOUBLE_EQ(Settings::GetDouble("http.connect_timeout_s"), 0.1);
  // A file that is missing or isn't valid TOML gives a runtime_error, unlike the invalid_argument
  // of an override without '='.
  EXPECT_THROW(Settings::LoadFile((dir_ / "missing.toml").string()), std::runtime_error);
  EXPECT_THROW(Settings::LoadFile(WriteToml("[http\n")), std::runtime_error);
}

TEST_F(SettingsTest, SecretsStayOutOfLogsAndErrors) {
  // Created before the first override, so that what the overrides log is captured.
  LogCapture capture;
  Settings::Override("backend.account_password_suffix=Hunter22");
  Settings::Override("device.model=Pixel");
  EXPECT_EQ(Settings::GetString("backend.account_password_suffix"), "Hunter22");
  EXPECT_EQ(capture.Count("Hunter22"), 0);
  // Shows that overrides are logged and captured; without it, the zero count above could simply
  // mean that nothing was logged.
  EXPECT_TRUE(capture.Contains("device.model = Pixel"));

  // Three ways an error could quote the secret: a value of the wrong type, an unterminated string
  // that the parser reports, and a good secret beside an unknown key.
  for (const char* toml : {"[backend]\naccount_password_suffix = 31337999\n",
                           "[backend]\naccount_password_suffix = \"31337999\n",
                           "[legacy_board]\npublic_code = \"31337999\"\nnosuch = 1\n"}) {
    std::string e = ErrorOf([&] { Settings::LoadFile(WriteToml(toml)); });
    EXPECT_EQ(e.find("31337999"), std::string::npos) << e;
  }
  EXPECT_EQ(capture.Count("31337999"), 0);

  // Shipped secret values never leak through a log line about the settings either.
  for (const auto& row : Settings::Table()) {
    if (row.secret && !row.defaultValue.empty()) {  // an empty default has nothing to leak
      EXPECT_EQ(capture.Count(row.defaultValue), 0) << row.key;
    }
  }
}

// docs/settings.md has one row per setting: key, type, default, description.
TEST(SettingsDocs, ListExactlyTheTable) {
  std::ifstream in(std::string(TWINPIX_SOURCE_DIR) + "/docs/settings.md");
  ASSERT_TRUE(in) << "docs/settings.md missing";
  std::stringstream all;
  all << in.rdbuf();
  std::string doc = all.str();

  std::map<std::string, std::pair<std::string, std::string>> rows;  // key -> type, default
  // Captures key, type and default, the default with its backticks. Keys may hold just lowercase
  // letters, dots and underscores, so a setting with a digit in its key would count as
  // undocumented until this pattern allows it.
  std::regex row(R"(^\| `([a-z_.]+)` \| ([a-z]+) \| ([^|]+?) \| [^|]+ \|$)");
  std::istringstream lines(doc);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) {
      // emplace keeps the first row and reports false for a repeated key.
      EXPECT_TRUE(rows.emplace(m[1], std::make_pair(m[2].str(), m[3].str())).second) << "twice: " << m[1];
    }
  }
  // With the lookup of each table key below, equal sizes also rule out rows for settings that the
  // table doesn't have.
  EXPECT_EQ(rows.size(), Settings::Table().size());
  for (const auto& s : Settings::Table()) {
    auto it = rows.find(s.key);
    if (it == rows.end()) {
      ADD_FAILURE() << "not documented: " << s.key;
      continue;
    }
    EXPECT_EQ(it->second.first, Settings::TypeName(s.type)) << s.key;
    // The order matters: a secret is shown as (secret) even when its default is empty, and its
    // value never enters the expected text.
    std::string shown = s.secret                 ? "(secret)"
                        : s.key == "app.version" ? "(project version)"
                        : s.defaultValue.empty() ? "(empty)"
                                                 : "`" + s.defaultValue + "`";
    EXPECT_EQ(it->second.second, shown) << s.key;
    if (s.secret && !s.defaultValue.empty()) {  // an empty default has nothing to leak
      // Searches the whole document, so a secret quoted in a description or in prose is caught
      // too.
      EXPECT_EQ(doc.find(s.defaultValue), std::string::npos) << s.key;
    }
  }
}

}  // namespace
