// The desktop portal's file chooser, over a session bus of the test's own with a stand-in portal:
// the request the game sends and the answer it reads.
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "fixtures/child_process.h"
#include "platform/gallery/desktop_chooser.h"

namespace {

namespace fs = std::filesystem;

// Answers OpenFile as the portal does: the request's object path, then its Response signal.
class FakePortal {
 public:
  explicit FakePortal(const std::string& address, dbus_uint32_t response, std::string uri)
      : response_(response), uri_(std::move(uri)) {
    DBusError err;
    dbus_error_init(&err);
    c_ = dbus_connection_open_private(address.c_str(), &err);
    if (c_ && dbus_bus_register(c_, &err) &&
        dbus_bus_request_name(c_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
      ready_ = true;
    dbus_error_free(&err);
    if (ready_) thread_ = std::thread([this] { Loop(); });
  }
  ~FakePortal() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (c_) {
      dbus_connection_close(c_);
      dbus_connection_unref(c_);
    }
  }
  bool ready() const { return ready_; }
  std::string title() {
    std::lock_guard<std::mutex> lock(mutex_);
    return title_;
  }
  std::string mime() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mime_;
  }

 private:
  void Loop() {
    while (!stop_ && dbus_connection_read_write(c_, 50)) {
      while (DBusMessage* m = dbus_connection_pop_message(c_)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) Answer(m);
        dbus_message_unref(m);
      }
    }
  }
  void Answer(DBusMessage* call) {
    DBusMessageIter it, dict;
    const char* title = "";
    std::string token, mime;
    dbus_message_iter_init(call, &it);
    dbus_message_iter_next(&it);  // parent window
    dbus_message_iter_get_basic(&it, &title);
    dbus_message_iter_next(&it);
    dbus_message_iter_recurse(&it, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, value;
      const char* key = "";
      dbus_message_iter_recurse(&dict, &entry);
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &value);
      if (std::string(key) == "handle_token") {
        const char* t = "";
        dbus_message_iter_get_basic(&value, &t);
        token = t;
      } else if (std::string(key) == "filters") {
        // a(sa(us)): the first filter's first rule.
        DBusMessageIter filters, filter, rules, rule;
        dbus_message_iter_recurse(&value, &filters);
        dbus_message_iter_recurse(&filters, &filter);
        dbus_message_iter_next(&filter);
        dbus_message_iter_recurse(&filter, &rules);
        dbus_message_iter_recurse(&rules, &rule);
        dbus_message_iter_next(&rule);
        const char* m = "";
        dbus_message_iter_get_basic(&rule, &m);
        mime = m;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      title_ = title;
      mime_ = mime;
    }
    std::string sender = dbus_message_get_sender(call) + 1;
    for (char& ch : sender)
      if (ch == '.') ch = '_';
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(call);
    const char* p = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
    dbus_connection_send(c_, reply, nullptr);
    dbus_message_unref(reply);

    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, results, entry, variant, uris;
    dbus_message_iter_init_append(signal, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response_);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* key = "uris";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    const char* uri = uri_.c_str();
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&args, &results);
    dbus_connection_send(c_, signal, nullptr);
    dbus_connection_flush(c_);
    dbus_message_unref(signal);
  }

  DBusConnection* c_ = nullptr;
  bool ready_ = false;
  dbus_uint32_t response_;
  std::string uri_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::string title_, mime_;
};

class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
    dir_ = fs::path(TWINPIX_BINARY_DIR) / "test-tmp" / "social-portal" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    address_ = "unix:path=" + (dir_ / "bus").string();
    ASSERT_TRUE(bus_.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_}));
    for (int i = 0; i < 500 && !fs::exists(dir_ / "bus"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(dir_ / "bus"));
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    oldAddress_ = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  void TearDown() override {
    if (address_.empty()) return;
    if (oldAddress_.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
    bus_.Signal(SIGTERM);
    bus_.Wait(5);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string address_, oldAddress_;
  ChildProcess bus_;
};

TEST_F(PortalTest, ThePortalsAnswerIsThePickedFile) {
  FakePortal portal(address_, 0, "file:///pics/portal%20pick.png");
  ASSERT_TRUE(portal.ready());
  std::atomic<bool> stop{false};
  std::string path;
  EXPECT_EQ(desktop_chooser::Run({"Select a PNG image", "image/png", "portal"}, stop, path),
            desktop_chooser::Outcome::Picked);
  EXPECT_EQ(path, "/pics/portal pick.png");
  EXPECT_EQ(portal.title(), "Select a PNG image");
  EXPECT_EQ(portal.mime(), "image/png");
}

TEST_F(PortalTest, CancelledFailedOrAbsentPortal) {
  {
    FakePortal portal(address_, 1, "file:///pics/ignored.png");
    ASSERT_TRUE(portal.ready());
    std::atomic<bool> stop{false};
    std::string path;
    EXPECT_EQ(desktop_chooser::Run({"Select a PNG image", "image/png", "portal"}, stop, path),
              desktop_chooser::Outcome::Cancelled);
    EXPECT_EQ(path, "");
  }
  {
    // The portal could not show a chooser (2): the next one is tried.
    FakePortal portal(address_, 2, "");
    ASSERT_TRUE(portal.ready());
    std::atomic<bool> stop{false};
    std::string path;
    EXPECT_EQ(desktop_chooser::Run({"Select a PNG image", "image/png", "portal"}, stop, path),
              desktop_chooser::Outcome::Unavailable);
  }
  // Nobody owns the portal's name: the next chooser is tried.
  std::atomic<bool> stop{false};
  std::string path;
  EXPECT_EQ(desktop_chooser::Run({"Select a PNG image", "image/png", "portal"}, stop, path),
            desktop_chooser::Outcome::Unavailable);
}

}  // namespace
