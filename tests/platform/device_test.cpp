/*
 * Tests the device facade: the stored identifier, values taken from settings, the filter on
 * addresses and the launch of the opener program. Device, Settings and Paths hold process-wide
 * state, so the fixture resets them around each of its tests and points them at a new temporary
 * folder. One test installs a fake service object to see which addresses get past the facade; the
 * other fixture tests use what Install(nullptr) leaves in place.
 */
#include "platform/device/device.h"

#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in the buffer it is given, so the string must be
    // mutable and dir_ is taken from it afterwards.
    std::string tmpl = (fs::temp_directory_path() / "twinpix-device-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    Paths::SetDataFolder(dir_.string());
    Settings::ResetToDefaults();
    // With an empty opener OpenURL records the address and starts no program, so a test has to opt
    // in to launching one.
    Settings::Set("device.url_opener", "");
    Device::Install(nullptr);
    Device::ClearRecords();
  }
  void TearDown() override {
    Device::Install(nullptr);
    Device::ClearRecords();
    Settings::ResetToDefaults();
    // Shared state is put back before the folder is removed, so later tests do not inherit a path
    // that is gone.
    Paths::SetDataFolder("");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

class FakeDevice : public DeviceServices {
 public:
  // The vector is borrowed, not owned. It is touched in OpenURL alone, so a test's local may end
  // before TearDown uninstalls the fake.
  explicit FakeDevice(std::vector<std::string>* opened) : opened_(opened) {}
  std::string Model() override { return "iPad13,1"; }
  std::string UniqueIdentifier() override { return "fake-id"; }
  void Vibrate() override {}
  bool IsNetworkReachable() override { return false; }
  std::string AppVersion() override { return "9.9"; }
  bool OpenURL(const std::string& url) override {
    opened_->push_back(url);
    return true;
  }
  void RequestNotificationPermission() override {}

 private:
  std::vector<std::string>* opened_;
};

TEST_F(DeviceTest, IdentifierIsMadeOnceAndKeptInTheDataFolder) {
  std::string id = Device::UniqueIdentifier();
  EXPECT_TRUE(Device::IsUuid(id)) << id;
  // In the 8-4-4-4-12 layout, index 14 is the first digit of the third group and index 19 the
  // first of the fourth.
  EXPECT_EQ(id[14], '4');                                   // version 4
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);  // RFC 4122 variant
  EXPECT_EQ(Paths::ReadAllText((dir_ / "device_id").string()), id + "\n");

  Device::Install(nullptr);  // a new run reads the same file
  EXPECT_EQ(Device::UniqueIdentifier(), id);

  // Another data folder is another device.
  Paths::SetDataFolder((dir_ / "other").string());
  std::string other = Device::UniqueIdentifier();
  EXPECT_NE(other, id);
  EXPECT_TRUE(Device::IsUuid(other));

  // A damaged file is replaced by a fresh identifier.
  std::ofstream(dir_ / "other" / "device_id") << "garbage";
  // Begins a new run, as above, so that the damaged file is read.
  Device::Install(nullptr);
  std::string fresh = Device::UniqueIdentifier();
  EXPECT_TRUE(Device::IsUuid(fresh));
  EXPECT_NE(fresh, "garbage");
  EXPECT_EQ(Paths::ReadAllText((dir_ / "other" / "device_id").string()), fresh + "\n");
}

TEST_F(DeviceTest, DesktopReadsSettingsAndRecordsCalls) {
  Settings::Set("device.model", "SM-F916B");
  Settings::Set("app.version", "1.4");
  EXPECT_EQ(Device::Model(), "SM-F916B");
  EXPECT_EQ(Device::AppVersion(), "1.4");
  EXPECT_TRUE(Device::IsNetworkReachable());
  // Takes effect on the next call, with no new Install in between.
  Settings::Set("device.offline", "true");
  EXPECT_FALSE(Device::IsNetworkReachable());

  Device::Vibrate();
  Device::Vibrate();
  Device::RequestNotificationPermission();
  EXPECT_EQ(Device::VibrationCount(), 2);
  EXPECT_EQ(Device::NotificationPermissionRequests(), 1);
}

TEST_F(DeviceTest, OnlyWebAndMailAddressesReachTheServices) {
  std::vector<std::string> opened;
  Device::Install(std::make_unique<FakeDevice>(&opened));
  EXPECT_EQ(Device::Model(), "iPad13,1");

  LogCapture capture;
  // The scheme is matched without regard to case, and the address is passed on unchanged.
  const std::vector<std::string> good = {"https://twinpix.example/privacy", "HTTP://x.example/a?b=c",
                                         "mailto:help@twinpix.example"};
  // Covers foreign schemes, a missing host, a space, a newline, a leading dash that a program
  // could take for an option, and an empty string.
  const std::vector<std::string> bad = {"file:///etc/passwd", "javascript:alert(1)", "https://",
                                        "https://x.example/ $(reboot)", "https://x.example/\n-rf",
                                        "-https://x.example", ""};
  for (const auto& url : good) EXPECT_TRUE(Device::OpenURL(url)) << url;
  for (const auto& url : bad) EXPECT_FALSE(Device::OpenURL(url)) << url;
  EXPECT_EQ(opened, good);
  EXPECT_EQ(Device::OpenedUrls(), good);
  // One log line for each refusal; refused addresses are not recorded as opened.
  EXPECT_EQ(capture.Count("refusing to open"), static_cast<int>(bad.size()));
}

TEST_F(DeviceTest, DesktopRunsTheOpenerWithoutAShell) {
  // Every character a shell would act on reaches the program as part of one argument.
  std::string marker = (dir_ / "ran").string();
  // A shell would expand ${IFS} to whitespace, so the address holds no literal space and passes
  // the filter, yet would create the marker file if a shell parsed it.
  std::string url = "https://x.example/?a=1;touch${IFS}" + marker + "&b=`touch${IFS}" + marker + "`";
  // The standard program true ignores its arguments and exits with success.
  Settings::Set("device.url_opener", "true");
  EXPECT_TRUE(Device::OpenURL(url));

  LogCapture capture;
  Settings::Set("device.url_opener", "twinpix-no-such-opener");
  EXPECT_FALSE(Device::OpenURL("https://x.example/"));
  EXPECT_TRUE(capture.Contains("twinpix-no-such-opener"));

  Settings::Set("device.url_opener", "");  // record only
  EXPECT_TRUE(Device::OpenURL("https://x.example/"));
  // The failed launch is counted too: an accepted address is recorded whether or not the opener
  // starts.
  EXPECT_EQ(Device::OpenedUrls().size(), 3u);
  usleep(50000);  // give a (wrongly) spawned shell time to act
  EXPECT_FALSE(fs::exists(marker));
}

TEST(DeviceUuid, FreshEachTime) {
  std::string a = Device::NewUuid(), b = Device::NewUuid();
  EXPECT_NE(a, b);
  EXPECT_TRUE(Device::IsUuid(a));
  EXPECT_FALSE(Device::IsUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"));  // we write lowercase only
}

}  // namespace
