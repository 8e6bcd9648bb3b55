#pragma once
// The embedded services, made by OpenEmbeddedBackend. Internal to this folder.
#include "platform/backend/backend_worker.h"
#include "platform/backend/embedded_backend.h"

#include <memory>
#include <string>

std::shared_ptr<DatabaseService> MakeEmbeddedDatabase(std::shared_ptr<BackendWorker> worker, const std::string& file,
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
