#include "platform/gallery/desktop_chooser.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/core/log.h"

extern char** environ;

namespace desktop_chooser {

namespace {

// ---------------------------------------------------------------- the desktop portal

// The session bus's address, read afresh each time; empty when there is none. Asking libdbus for
// "the session bus" instead could launch a bus of its own, and it keeps the first address it saw.
std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) {
    struct stat st {};
    const std::string bus = std::string(r) + "/bus";
    if (::stat(bus.c_str(), &st) == 0) return "unix:path=" + bus;
  }
  return {};
}

void AppendEntry(DBusMessageIter* dict, const char* key, int type, const char* sig, const void* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, sig, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void AppendFilters(DBusMessageIter* dict, const std::string& mimeType) {
  DBusMessageIter entry, variant, filters, filter, rules, rule;
  const char* key = "filters";
  const char* name = "Pictures";
  const char* mime = mimeType.c_str();
  const dbus_uint32_t byMime = 1;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
  dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
  dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
  dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &rules);
  dbus_message_iter_open_container(&rules, DBUS_TYPE_STRUCT, nullptr, &rule);
  dbus_message_iter_append_basic(&rule, DBUS_TYPE_UINT32, &byMime);
  dbus_message_iter_append_basic(&rule, DBUS_TYPE_STRING, &mime);
  dbus_message_iter_close_container(&rules, &rule);
  dbus_message_iter_close_container(&filter, &rules);
  dbus_message_iter_close_container(&filters, &filter);
  dbus_message_iter_close_container(&variant, &filters);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The first URI of a Response signal's results ("uris": as).
std::string FirstUri(DBusMessageIter* results) {
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return {};
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (!key || std::strcmp(key, "uris") != 0 || !dbus_message_iter_next(&entry)) continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return {};
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return {};
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    return uri ? uri : "";
  }
  return {};
}

Outcome Portal(const Request& req, const std::atomic<bool>& stop, std::string& path) {
  const std::string address = SessionBusAddress();
  if (address.empty()) return Outcome::Unavailable;
  dbus_threads_init_default();
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
  if (!c) {
    dbus_error_free(&err);
    return Outcome::Unavailable;
  }
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  struct Closer {
    DBusConnection* c;
    ~Closer() {
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  } closer{c};
  if (!dbus_bus_register(c, &err)) {
    dbus_error_free(&err);
    return Outcome::Unavailable;
  }

  // The request's object path is known before the call, so its answer cannot slip past the match.
  std::string sender = dbus_bus_get_unique_name(c) ? dbus_bus_get_unique_name(c) + 1 : "";
  for (char& ch : sender)
    if (ch == '.') ch = '_';
  const std::string token = "twinpix" + std::to_string(std::random_device{}() % 1000000000u);
  std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
  auto match = [&](const std::string& p) {
    return "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" + p + "'";
  };
  dbus_bus_add_match(c, match(handle).c_str(), nullptr);

  DBusMessage* call = dbus_message_new_method_call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                   "org.freedesktop.portal.FileChooser", "OpenFile");
  if (!call) return Outcome::Unavailable;
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(call, &args);
  const char* parent = "";
  const char* title = req.title.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  const char* tokenText = token.c_str();
  const dbus_bool_t no = FALSE, yes = TRUE;
  AppendEntry(&dict, "handle_token", DBUS_TYPE_STRING, "s", &tokenText);
  AppendEntry(&dict, "multiple", DBUS_TYPE_BOOLEAN, "b", &no);
  AppendEntry(&dict, "modal", DBUS_TYPE_BOOLEAN, "b", &yes);
  AppendFilters(&dict, req.mimeType);
  dbus_message_iter_close_container(&args, &dict);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, call, 10000, &err);
  dbus_message_unref(call);
  if (!reply) {
    dbus_error_free(&err);
    return Outcome::Unavailable;
  }
  const char* answered = nullptr;
  if (dbus_message_get_args(reply, &err, DBUS_TYPE_OBJECT_PATH, &answered, DBUS_TYPE_INVALID) && answered &&
      handle != answered) {
    // An older portal names its own request path.
    handle = answered;
    dbus_bus_add_match(c, match(handle).c_str(), nullptr);
  }
  dbus_error_free(&err);
  dbus_message_unref(reply);

  while (!stop) {
    if (!dbus_connection_read_write(c, 200)) return Outcome::Cancelled;  // the bus went away
    while (DBusMessage* m = dbus_connection_pop_message(c)) {
      const char* p = dbus_message_get_path(m);
      if (dbus_message_is_signal(m, "org.freedesktop.portal.Request", "Response") && p && handle == p) {
        DBusMessageIter it;
        dbus_uint32_t response = 2;
        std::string uri;
        if (dbus_message_iter_init(m, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
          dbus_message_iter_get_basic(&it, &response);
          if (dbus_message_iter_next(&it)) uri = FirstUri(&it);
        }
        dbus_message_unref(m);
        // 1: the player cancelled; 2: the portal could not show a chooser, so the next one is tried.
        if (response == 2) return Outcome::Unavailable;
        path = response == 0 ? PathFromFileUri(uri) : "";
        return path.empty() ? Outcome::Cancelled : Outcome::Picked;
      }
      dbus_message_unref(m);
    }
  }
  // Nobody waits any more: the dialog is asked to close.
  if (DBusMessage* close = dbus_message_new_method_call("org.freedesktop.portal.Desktop", handle.c_str(),
                                                        "org.freedesktop.portal.Request", "Close")) {
    dbus_message_set_no_reply(close, TRUE);
    dbus_connection_send(c, close, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(close);
  }
  return Outcome::Cancelled;
}

// ---------------------------------------------------------------- zenity and kdialog

// Runs a dialog program with an argument vector (no shell) and reads the path it prints.
Outcome Dialog(std::vector<std::string> argv, const std::atomic<bool>& stop, std::string& path) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return Outcome::Unavailable;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The game's threads block its quit signals; the dialog must still end on the SIGTERM below.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return Outcome::Unavailable;
  }
  std::string printed;
  bool stopped = false;
  while (true) {
    if (stop) {
      ::kill(pid, SIGTERM);
      stopped = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int n = ::poll(&p, 1, 200);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    char buf[4096];
    const ssize_t got = ::read(out[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // A path is short; a program that prints on and on is not answering.
    if (printed.size() < 65536) printed.append(buf, static_cast<size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (stopped) return Outcome::Cancelled;
  // 127: the shell-less exec found no program (some C libraries report it this way).
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return Outcome::Unavailable;
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.empty() || printed.find('\n') != std::string::npos)
    return Outcome::Cancelled;
  path = printed;
  return Outcome::Picked;
}

Outcome Zenity(const Request& req, const std::atomic<bool>& stop, std::string& path) {
  return Dialog({"zenity", "--file-selection", "--title=" + req.title, "--file-filter=PNG pictures | *.png *.PNG",
                 "--file-filter=All files | *"},
                stop, path);
}

Outcome KDialog(const Request& req, const std::atomic<bool>& stop, std::string& path) {
  const char* home = std::getenv("HOME");
  return Dialog({"kdialog", "--title", req.title, "--getopenfilename", home && *home ? home : "/", req.mimeType}, stop,
                path);
}

}  // namespace

Outcome Run(const Request& req, const std::atomic<bool>& stop, std::string& path) {
  using Chooser = Outcome (*)(const Request&, const std::atomic<bool>&, std::string&);
  struct Named {
    const char* name;
    Chooser run;
  };
  const Named all[] = {{"portal", Portal}, {"zenity", Zenity}, {"kdialog", KDialog}};
  for (const auto& c : all) {
    if (req.which != "auto" && req.which != c.name) continue;
    if (stop) return Outcome::Cancelled;
    const Outcome o = c.run(req, stop, path);
    if (o != Outcome::Unavailable) return o;
  }
  return Outcome::Unavailable;
}

}  // namespace desktop_chooser
