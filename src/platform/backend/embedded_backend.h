#pragma once
// The embedded backend: every service in-process, kept in the data folder, with no network.
//   backend.sqlite       the database tree and the accounts (SQLite, WAL)
//   backend_files/       the file store, one file per object
//   remote_config.toml   the remote configuration an operator edits; written with the shipped
//                        values when missing
//   messaging_token      this install's push messaging token, made once
//   push_messages.txt    messages an operator sends, one a line; taken away once read
// All completions run on one worker thread, in the order the operations were issued.
#include "platform/backend/accounts.h"
#include "platform/backend/analytics_sink.h"
#include "platform/backend/board.h"
#include "platform/backend/database.h"
#include "platform/backend/file_store.h"
#include "platform/backend/messaging.h"
#include "platform/backend/remote_config.h"
#include "platform/backend/wins.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct BackendServices {
  std::shared_ptr<DatabaseService> database;
  std::shared_ptr<FileStoreService> files;
  std::shared_ptr<AuthService> auth;
  std::shared_ptr<RemoteConfigService> remoteConfig;
  std::shared_ptr<MessagingService> messaging;
  std::shared_ptr<AnalyticsSink> analytics;  // empty: events stay on the device
  std::shared_ptr<WinsService> wins;         // a game server's: scores are earned there; empty: written
  std::shared_ptr<BoardService> board;       // the player's place on the week's board

  DatabaseReference DatabaseRoot() const { return DatabaseReference::Root(database); }
  StorageReference StorageRoot() const { return StorageReference::Root(files); }
};

struct EmbeddedBackendOptions {
  // A committed write survives a power cut (true) or only a killed process (false).
  bool fullSync = true;
  // Remote configuration: fetches that reach the file, at most fetchLimit within fetchWindowS;
  // more are throttled until the oldest leaves the window. Fetches answered from the cache do not
  // count.
  int fetchLimit = 10;
  double fetchWindowS = 60;
  // Unix time in milliseconds, read on the worker thread; the system clock when empty.
  std::function<int64_t()> nowMs;
};

// Throws std::runtime_error when the data folder or the database cannot be opened.
BackendServices OpenEmbeddedBackend(const std::string& dataDir, EmbeddedBackendOptions options = {});

// The shipped remote configuration (TOML text).
const char* ShippedRemoteConfig();
