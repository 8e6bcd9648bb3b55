#include "platform/device/desktop_device_services.h"

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

std::string DesktopDeviceServices::Model() { return Settings::GetString("device.model"); }

std::string DesktopDeviceServices::AppVersion() { return Settings::GetString("app.version"); }

bool DesktopDeviceServices::IsNetworkReachable() { return !Settings::GetBool("device.offline"); }

std::string DesktopDeviceServices::UniqueIdentifier() {
  std::string folder = Paths::DataFolder();
  std::lock_guard<std::mutex> lock(mutex_);
  // The folder is compared as well, so a changed data folder gets its own identifier.
  if (idFolder_ == folder && !id_.empty()) return id_;
  std::string file = Paths::Combine(folder, "device_id");
  std::string id;
  if (Paths::FileExists(file)) {
    try {
      id = Paths::ReadAllText(file);
      while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    } catch (const std::exception& e) {
      Log::Warning(std::string("device id: ") + e.what());
    }
  }
  // A missing, unreadable or malformed file ends up here and is replaced.
  if (!Device::IsUuid(id)) {
    id = Device::NewUuid();
    try {
      Paths::WriteAllTextAtomic(file, id + "\n");
    } catch (const std::exception& e) {
      // The run keeps its identifier; the next run makes another one.
      Log::Error(std::string("device id: ") + e.what());
    }
  }
  idFolder_ = folder;
  id_ = id;
  return id;
}

bool DesktopDeviceServices::OpenURL(const std::string& url) {
  std::string opener = Settings::GetString("device.url_opener");
  if (opener.empty()) return true;
  // An argument vector, no shell: the address is one argument whatever it holds.
  std::vector<char*> argv = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
  // Not with the game's quit signals blocked, as the calling thread may have them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, opener.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    Log::Warning("cannot open an address with " + opener + ": " + std::strerror(rc));
    return false;
  }
  // Reap the opener when it ends so it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
