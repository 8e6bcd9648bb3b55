#pragma once
// The embedded services, made by OpenEmbeddedBackend. Internal to this folder.
#include "platform/backend/backend_worker.h"
#include "platform/backend/embedded_backend.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

std::shared_ptr<DatabaseService> MakeEmbeddedDatabase(std::shared_ptr<BackendWorker> worker, const std::string& file,
                                                      bool fullSync);
std::shared_ptr<BoardService> MakeEmbeddedBoard(std::shared_ptr<BackendWorker> worker, const std::string& file,
                                               bool fullSync);
std::shared_ptr<FileStoreService> MakeEmbeddedFileStore(std::shared_ptr<BackendWorker> worker,
                                                        const std::string& folder);
std::shared_ptr<AuthService> MakeEmbeddedAccounts(std::shared_ptr<BackendWorker> worker, const std::string& file);
std::shared_ptr<MessagingService> MakeEmbeddedMessaging(std::shared_ptr<BackendWorker> worker,
                                                        std::shared_ptr<DatabaseService> database,
                                                        const std::string& folder);
std::shared_ptr<RemoteConfigService> MakeEmbeddedRemoteConfig(std::shared_ptr<BackendWorker> worker,
                                                              const std::string& file,
                                                              const EmbeddedBackendOptions& options);

// Remote configuration values as text, as the service hands them out; each getter parses.
using Values = std::map<std::string, std::string>;
struct ConfigAnswer {
  std::optional<Values> values;  // empty: failed, see error
  BackendError error;
  int64_t retryAfterMs = 0;  // error Throttled: how long the source asks us to wait
};
// Asked on the completion thread; answers (on any thread) once.
using ConfigSource = std::function<void(std::function<void(ConfigAnswer)> answer)>;
// The fetch window, cache and activation over a source of values.
std::shared_ptr<RemoteConfigService> MakeFetchingRemoteConfig(std::shared_ptr<BackendWorker> worker, ConfigSource source,
                                                              const EmbeddedBackendOptions& options);
