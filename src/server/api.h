#pragma once
// The server's API, apart from HTTP: one request in, one answer out. The HTTP layer (http_server.h)
// reads requests off connections and hands them here; tests may call Handle directly too.
//
// Everything the server keeps is in the store: the tree, and under the top-level key "~server"
// (which /db requests never reach) the devices' secret hashes, accounts, files, analytics and the
// remote configuration. So several instances can share one store.
#include "server/metrics.h"
#include "server/rate_limiter.h"
#include "server/server_settings.h"
#include "store/json_store.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct Request {
  std::string method;
  std::string target;                          // as sent: path and query, %-encoded
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool bodyTooLarge = false;                   // the HTTP layer stopped reading it at the limit
  std::string peer;                            // the caller's address, "1.2.3.4" or "::1"
};

struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, an open file whose bytes are the body (in place of `body`); the HTTP layer sends
  // it and closes it.
  int bodyFile = -1;
};

// The server's clock: the system's, or one started at a set time (tests) that runs from there.
// Set moves it while requests run (tests of a simulated week).
class ServerClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  ServerClock() = default;
  explicit ServerClock(TimePoint startAt) { Set(startAt); }
  ServerClock& operator=(const ServerClock& other) {
    offset_.store(other.offset_.load());
    return *this;
  }
  TimePoint Now() const { return std::chrono::system_clock::now() + std::chrono::system_clock::duration(offset_.load()); }
  void Set(TimePoint now) { offset_.store((now - std::chrono::system_clock::now()).count()); }

 private:
  std::atomic<std::chrono::system_clock::duration::rep> offset_{0};
};

// A few store connections shared by the worker threads; a request holds one while it runs.
class StorePool {
 public:
  StorePool(std::function<std::unique_ptr<JsonStore>()> open, size_t count);
  class Lease {
   public:
    Lease(StorePool& pool, JsonStore* store) : pool_(pool), store_(store) {}
    ~Lease() { pool_.Return(store_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    JsonStore* operator->() const { return store_; }
    JsonStore& operator*() const { return *store_; }

   private:
    StorePool& pool_;
    JsonStore* store_;
  };
  Lease Take();

 private:
  void Return(JsonStore* store);
  std::vector<std::unique_ptr<JsonStore>> all_;
  std::vector<JsonStore*> free_;
  std::mutex mu_;
  std::condition_variable cv_;
};

class Api {
 public:
  // `openStore` opens one store connection; it is called `settings["server.db_connections"]`
  // times. `operatorToken` is compared, never shown.
  Api(const ServerSettings& settings, std::function<std::unique_ptr<JsonStore>()> openStore, std::string operatorToken);
  ~Api();

  Response Handle(const Request& request);

  // The largest body the request may carry, so the HTTP layer can stop reading early.
  // A restore's large body is taken only from a caller whose headers carry the operator token.
  size_t BodyLimit(const std::string& method, const std::string& target,
                   const std::map<std::string, std::string>* headers = nullptr) const;
  // A short name of the request's route for metrics ("db", "files", ...).
  static std::string Route(const std::string& target);

  Metrics& metrics() { return metrics_; }
  ServerClock& clock() { return clock_; }

  struct Impl;

 private:
  const ServerSettings& settings_;
  StorePool stores_;
  std::string operatorToken_;
  Metrics metrics_;
  RateLimiter limiter_;
  ServerClock clock_;
  std::unique_ptr<Impl> impl_;
};

// An error answer: {"error": message, "kind": kind}.
Response Error(int status, const std::string& kind, const std::string& message);

// "\"<hex>\"": a hash of the value's canonical JSON text (null has one too).
std::string ETagOf(const nlohmann::json& value);

}  // namespace server
