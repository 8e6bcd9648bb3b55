#include "platform/backend/default_backend.h"

#include "platform/core/engine.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

#include <mutex>

namespace {
std::mutex g_mutex;
BackendServices g_services;

// A new tree holds the weekly flag armed: the weekly check needs it as a boolean.
void SeedInitialContent(const BackendServices& services) {
  services.DatabaseRoot().Child("ResetScore").Child("IsReset").RunTransaction([](MutableData& data) {
    if (!data.Value().is_null()) return TransactionStep::Abort;
    data.SetValue(false);
    return TransactionStep::Commit;
  });
}
}  // namespace

BackendTask<std::string> DefaultBackend::CheckDependencies() {
  BackendTask<std::string> task;
  std::string answer = "available";
  if (!Settings::GetBool("backend.enabled")) {
    task.Succeed("unavailable: the backend is turned off (backend.enabled)");
    return task;
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_services.database) {
      try {
        g_services = OpenEmbeddedBackend(Paths::DataFolder());
        SeedInitialContent(g_services);
        static bool hooked = false;
        if (!hooked) {
          hooked = true;
          // Closed with the run, so its completion thread ends before the program does.
          Engine::AddShutdownHook([] { DefaultBackend::Reset(); });
        }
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
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    old = std::move(g_services);
    g_services = std::move(services);
  }
  // `old` closes here, outside the lock: closing waits for its completion thread.
}
