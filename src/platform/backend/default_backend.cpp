#include "platform/backend/default_backend.h"

#include "platform/backend/remote_backend.h"
#include "platform/core/engine.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

#include <mutex>

namespace {
std::mutex g_mutex;
BackendServices g_services;
std::shared_ptr<RemoteBackend> g_remote;  // with backend.url: the server, until it answers

// A new tree holds the weekly flag armed: the weekly check needs it as a boolean.
void SeedInitialContent(const BackendServices& services) {
  services.DatabaseRoot().Child("ResetScore").Child("IsReset").RunTransaction([](MutableData& data) {
    if (!data.Value().is_null()) return TransactionStep::Abort;
    data.SetValue(false);
    return TransactionStep::Commit;
  });
}

void HookShutdown() {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    // Closed with the run, so its completion thread ends before the program does.
    Engine::AddShutdownHook([] { DefaultBackend::Reset(); });
  }
}

// The device's identifier as the device services keep it in the data folder.
std::string DeviceIdOfDataFolder() {
  const std::string file = Paths::Combine(Paths::DataFolder(), "device_id");
  if (!Paths::FileExists(file)) return "";
  std::string id;
  try {
    id = Paths::ReadAllText(file);
  } catch (const std::exception&) {
    return "";
  }
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  return id;
}

// The server at backend.url: first contact (the device's secret) and a probe, again at each
// check until it answers; the services are handed out once it has.
BackendTask<std::string> CheckServer(const std::string& url) {
  std::shared_ptr<RemoteBackend> remote;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_services.database) {
      BackendTask<std::string> task;
      task.Succeed("available");
      return task;
    }
    if (!g_remote) {
      RemoteBackendOptions o;
      o.baseUrl = url;
      o.deviceId = DeviceIdOfDataFolder();
      o.dataDir = Paths::DataFolder();
      o.connectTimeoutS = Settings::GetDouble("http.connect_timeout_s");
      o.totalTimeoutS = Settings::GetDouble("http.total_timeout_s");
      o.lowSpeedBytesPerS = Settings::GetInt("http.low_speed_bytes_per_s");
      o.lowSpeedTimeS = Settings::GetInt("http.low_speed_time_s");
      if (o.deviceId.empty()) {
        BackendTask<std::string> task;
        task.Succeed("unavailable: the device has no identifier yet");
        return task;
      }
      g_remote = std::make_shared<RemoteBackend>(o);
      HookShutdown();
    }
    remote = g_remote;
  }
  BackendTask<std::string> out;
  std::weak_ptr<RemoteBackend> weak = remote;
  remote->Connect().ContinueWith([out, weak](const BackendTask<std::string>& t) {
    const std::string answer = t.IsSucceeded() ? t.Result() : "unavailable: " + t.Error().message;
    if (answer == "available") {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (auto r = weak.lock(); r && r == g_remote && !g_services.database) {
        g_services = r->Services();
        // The server takes the arming write only on a day that is not a Monday.
        SeedInitialContent(g_services);
      }
    }
    out.Succeed(answer);
  });
  return out;
}

}  // namespace

BackendTask<std::string> DefaultBackend::CheckDependencies() {
  BackendTask<std::string> task;
  std::string answer = "available";
  if (!Settings::GetBool("backend.enabled")) {
    task.Succeed("unavailable: the backend is turned off (backend.enabled)");
    return task;
  }
  if (const std::string url = Settings::GetString("backend.url"); !url.empty()) return CheckServer(url);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_services.database) {
      try {
        g_services = OpenEmbeddedBackend(Paths::DataFolder());
        SeedInitialContent(g_services);
        HookShutdown();
      } catch (const std::exception& e) {
        answer = std::string("unavailable: ") + e.what();
      }
    }
  }
  task.Succeed(answer);
  return task;
}

BackendServices DefaultBackend::Services() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_services;
}

void DefaultBackend::Install(BackendServices services) {
  BackendServices old;
  std::shared_ptr<RemoteBackend> oldRemote;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    old = std::move(g_services);
    g_services = std::move(services);
    oldRemote = std::move(g_remote);
  }
  // `old` closes here, outside the lock: closing waits for its completion thread.
}
