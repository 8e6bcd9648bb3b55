#pragma once
// HTTP/1.1 (keep-alive) over libmicrohttpd, handing each request to the Api.
#include "server/api.h"

#include "server/limits.h"

#include <atomic>
#include <memory>
#include <string>

struct MHD_Daemon;

namespace server {

class HttpServer {
 public:
  struct Options {
    std::string listen = "127.0.0.1:8790";  // host:port, [v6]:port; port 0 picks a free one
    int threads = 8;                        // 0: a thread per connection
    int maxConnections = 1024;
    int connectionsPerAddress = 64;         // 0: no cap per address
    int headerTimeoutS = 10;
    int idleTimeoutS = 60;
  };
  HttpServer(Api& api, Options options);
  ~HttpServer();
  // Throws std::runtime_error when the address cannot be bound.
  void Start();
  int port() const { return port_; }
  // Stops taking connections, lets the requests in flight finish (at most `timeoutS`), then
  // closes every connection. True when nothing was cut short.
  bool Drain(int timeoutS);
  void Stop();

  struct Glue;

 private:
  Api& api_;
  Options options_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
  std::atomic<long> inFlight_{0};
  std::atomic<long> open_{0};
  std::atomic<bool> draining_{false};
  // Connections per address key (an IPv6 /64 is one); none when there is no cap.
  std::unique_ptr<server_limits::ConnectionCounter> perAddress_;
};

}  // namespace server
