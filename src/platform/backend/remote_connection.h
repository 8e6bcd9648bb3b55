#pragma once
// What the remote services share: the HTTP lanes to the server, the identity sent with every
// request, the completion thread and the translation of the server's errors. Internal to this
// folder.
#include "platform/backend/backend_task.h"
#include "platform/backend/backend_worker.h"
#include "platform/backend/remote_backend.h"
#include "platform/net/http_client.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using Headers = std::vector<std::pair<std::string, std::string>>;

// The server's error for an answer that is not a success: its "kind" as a BackendErrorKind and
// its message; an answer that never came is Unavailable.
BackendError RemoteError(const HttpResponse& r);
// The "kind" of an error answer ("" when the body holds none).
std::string RemoteErrorKind(const HttpResponse& r);
// A path key (or file path segment) with everything but unreserved bytes percent-encoded.
std::string UrlEncode(std::string_view text);

class RemoteConnection {
 public:
  enum class Lane { Data, Files };

  explicit RemoteConnection(const RemoteBackendOptions& options);
  ~RemoteConnection();

  // Sends method target (a path below the base address, query included) with the identity
  // headers; `done` runs on the completion thread with the answer.
  void Send(Lane lane, std::string method, std::string target, std::string body, Headers extra,
            std::function<void(HttpResponse)> done, size_t maxBodyBytes = 0);

  // Runs `job` on the completion thread once `delay` has passed. Until it has run, Drain counts
  // it as open; a job still waiting when the connection goes is dropped.
  void After(std::chrono::milliseconds delay, std::function<void()> job);

  const std::shared_ptr<BackendWorker>& Worker() const { return worker_; }
  // Waits up to `seconds` of real time for every request sent, and those they lead to, to be
  // answered (a job waiting in After too); false when some are still open.
  bool Drain(double seconds);
  const RemoteBackendOptions& Options() const { return options_; }  // the secret as first given
  std::string DeviceSecret() const;
  void SetDeviceSecret(std::string secret);
  // True the first time only: a refusal that repeats with every connection attempt is told once.
  bool FirstTelling() { return !told_.exchange(true); }

 private:
  RemoteBackendOptions options_;
  mutable std::mutex mutex_;
  std::string secret_;  // under mutex_: first contact sets it on the completion thread
  std::atomic<bool> told_{false};
  std::shared_ptr<BackendWorker> worker_;
  struct Timer;
  std::unique_ptr<Timer> timer_;  // the jobs of After, on a thread started by the first
  // One transfer at a time per lane keeps the order of issue; pictures do not wait for records.
  HttpClient data_;
  HttpClient files_;
};

std::shared_ptr<DatabaseService> MakeRemoteDatabase(std::shared_ptr<RemoteConnection> connection);
std::shared_ptr<FileStoreService> MakeRemoteFileStore(std::shared_ptr<RemoteConnection> connection);
std::shared_ptr<AuthService> MakeRemoteAccounts(std::shared_ptr<RemoteConnection> connection);
std::shared_ptr<RemoteConfigService> MakeRemoteConfig(std::shared_ptr<RemoteConnection> connection);
std::shared_ptr<AnalyticsSink> MakeRemoteAnalytics(std::shared_ptr<RemoteConnection> connection);
std::shared_ptr<WinsService> MakeRemoteWins(std::shared_ptr<RemoteConnection> connection);
std::shared_ptr<BoardService> MakeRemoteBoard(std::shared_ptr<RemoteConnection> connection);
