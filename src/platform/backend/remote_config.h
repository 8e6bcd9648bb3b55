#pragma once
// Remote configuration: values fetched from the backend, made active by Activate and read as
// int64, double or text. A key that is not held reads as 0, 0.0 or "".
#include "platform/backend/backend_task.h"

#include <cstdint>
#include <string>

enum class FetchStatus {
  Pending,    // no fetch has finished yet, or one is running
  Success,
  Failure,    // see FetchInfo::error
  Throttled,  // too many fetches; none is made until throttledEndMs
};

struct FetchInfo {
  FetchStatus status = FetchStatus::Pending;
  int64_t fetchTimeMs = 0;       // Unix time of the last successful fetch; 0 before
  int64_t throttledEndMs = 0;    // Unix time at which a throttled fetch may be made again
  std::string error;
};

class RemoteConfigService {
 public:
  virtual ~RemoteConfigService() = default;
  // Fetched values younger than cacheExpirationS are kept without asking again (0: always ask).
  // Fails with Throttled or another kind; LastFetch tells the same.
  virtual BackendDone Fetch(double cacheExpirationS) = 0;
  // Makes the fetched values active; true when they differ from the active ones.
  virtual BackendTask<bool> Activate() = 0;
  // Any thread; the active values.
  virtual int64_t GetInt64(const std::string& key) const = 0;
  virtual double GetDouble(const std::string& key) const = 0;
  virtual std::string GetString(const std::string& key) const = 0;
  virtual FetchInfo LastFetch() const = 0;
};
