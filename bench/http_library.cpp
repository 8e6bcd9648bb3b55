// The HTTP library under the server: a keep-alive GET loop against a minimal handler on
// libmicrohttpd (what the server uses) and on Boost.Beast, same answer, same worker threads, same
// client; and against the whole server's /healthz (routing, metrics, rate limiter). Ratios are to
// the libmicrohttpd run with one client.
#include "server/api.h"
#include "server/http_server.h"
#include "server/server_settings.h"
#include "server/server_store.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace {

constexpr int kWorkers = 2;
const char kBody[] = "{\"status\":\"ok\"}";

// ---- libmicrohttpd, minimal
enum MHD_Result MhdAnswer(void*, MHD_Connection* c, const char*, const char*, const char*, const char*, size_t*,
                          void** state) {
  if (!*state) {  // headers only: come back for the (empty) body
    *state = c;
    return MHD_YES;
  }
  // The length is sizeof less one, 15 bytes, so the terminating zero stays out of the body.
  // MHD_RESPMEM_PERSISTENT makes the library use kBody in place without copying or freeing it,
  // which holds because the array is static.
  MHD_Response* r = MHD_create_response_from_buffer(sizeof kBody - 1, const_cast<char*>(kBody), MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(r, "Content-Type", "application/json");
  enum MHD_Result ok = MHD_queue_response(c, 200, r);
  // Queueing took its own reference, so this only gives up the handler's.
  MHD_destroy_response(r);
  return ok;
}

struct MhdServer {
  MHD_Daemon* d = nullptr;
  int port = 0;
  MhdServer() {
    // Port 0 lets the system pick a free port, which is read back from the daemon below.
    d = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &MhdAnswer, nullptr,
                         MHD_OPTION_THREAD_POOL_SIZE, kWorkers, MHD_OPTION_END);
    port = MHD_get_daemon_info(d, MHD_DAEMON_INFO_BIND_PORT)->port;
  }
  ~MhdServer() { MHD_stop_daemon(d); }
};

// ---- Boost.Beast, minimal
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// One connection, alternating between Read and Reply. Each pending operation's handler holds a
// shared_ptr to the session, so it must be owned by a shared_ptr before Read is called. On an
// error no new operation starts, the last reference goes, and the socket closes with the session.
class Session : public std::enable_shared_from_this<Session> {
 public:
  explicit Session(tcp::socket s) : stream_(std::move(s)) {}
  void Read() {
    // The parser needs an empty message, so the previous request is cleared first. buffer_ is
    // kept, since it may already hold bytes past that request.
    req_ = {};
    http::async_read(stream_, buffer_, req_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (!ec) self->Reply();
    });
  }

 private:
  void Reply() {
    // The response is a member because async_write refers to it until its handler runs; a local
    // would be gone by then.
    res_ = http::response<http::string_body>(http::status::ok, req_.version());
    res_.set(http::field::content_type, "application/json");
    res_.body() = kBody;
    res_.keep_alive(req_.keep_alive());
    // Sets Content-Length from the body, which Client::Get needs to find the end of the answer.
    res_.prepare_payload();
    http::async_write(stream_, res_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (!ec) self->Read();
    });
  }
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> req_;
  http::response<http::string_body> res_;
};

// Member order matters: the acceptor is built on io, and port is read from the bound acceptor.
struct BeastServer {
  net::io_context io{kWorkers};
  tcp::acceptor acceptor{io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)};
  std::vector<std::thread> threads;
  int port = acceptor.local_endpoint().port();
  BeastServer() {
    // The first accept is pending before the threads start, because io.run() returns at once when
    // there is no work.
    Accept();
    for (int i = 0; i < kWorkers; ++i) threads.emplace_back([this] { io.run(); });
  }
  void Accept() {
    // Each accepted socket gets its own strand, so handlers of one session never overlap although
    // several threads run io.
    acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket s) {
      if (ec) return;
      std::make_shared<Session>(std::move(s))->Read();
      Accept();
    });
  }
  ~BeastServer() {
    io.stop();
    for (auto& t : threads) t.join();
  }
};

// ---- the whole server
struct FullServer {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("twinpix-bench-http-" + std::to_string(getpid()));
  ServerSettings settings;
  std::unique_ptr<server::Api> api;
  std::unique_ptr<server::HttpServer> http;
  int port = 0;
  FullServer() {
    std::filesystem::create_directories(dir);
    settings.Set("limits.rate_per_s", "0");
    const std::string url = "sqlite:" + (dir / "server.sqlite").string();
    api = std::make_unique<server::Api>(settings, [url] { return OpenServerStore(url); }, "token");
    server::HttpServer::Options o;
    o.listen = "127.0.0.1:0";
    o.threads = kWorkers;
    http = std::make_unique<server::HttpServer>(*api, o);
    http->Start();
    port = http->port();
  }
  ~FullServer() {
    // The HTTP server was built on a reference to *api, so it goes first; the folder with the
    // database is removed once both are gone.
    http.reset();
    api.reset();
    std::filesystem::remove_all(dir);
  }
};

// ---- the client: one keep-alive connection per benchmark thread
class Client {
 public:
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { close(fd_); }
  // Sends one request and reads until the headers and the announced body are in, however the bytes
  // are split. A failed connect, short write, closed connection or answer without Content-Length
  // gives false.
  bool Get() {
    static const std::string req = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (!ok_ || write(fd_, req.data(), req.size()) != static_cast<ssize_t>(req.size())) return false;
    std::string in;
    char buf[4096];
    while (true) {
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      in.append(buf, static_cast<size_t>(n));
      size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      size_t cl = in.find("Content-Length: ");
      if (cl == std::string::npos) cl = in.find("content-length: ");
      if (cl == std::string::npos) return false;
      // 16 is the length of "Content-Length: ", so parsing starts at the digits.
      size_t len = std::strtoul(in.c_str() + cl + 16, nullptr, 10);
      // The status follows the nine characters of "HTTP/1.1 ", hence offset 9.
      if (in.size() >= end + 4 + len) return in.compare(9, 3, "200") == 0;
    }
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// One server per type, started on first use and kept until the program exits, so client threads
// and later runs share it and its start-up is not repeated.
template <class S>
S& Shared() {
  static S server;
  return server;
}

template <class S>
void Loop(benchmark::State& state) {
  Client client(Shared<S>().port);
  for (auto _ : state)
    if (!client.Get()) {
      state.SkipWithError("request failed");
      break;
    }
  // The library adds up the threads' counts and derives items_per_second, the counter
  // ThroughputRatios reads.
  state.SetItemsProcessed(state.iterations());
}

void BM_Mhd(benchmark::State& s) { Loop<MhdServer>(s); }
void BM_Beast(benchmark::State& s) { Loop<BeastServer>(s); }
void BM_ServerHealthz(benchmark::State& s) { Loop<FullServer>(s); }
// Wall-clock time is used because the client mostly blocks in read while the server's threads
// work, which the client's CPU time would miss.
BENCHMARK(BM_Mhd)->UseRealTime();
BENCHMARK(BM_Beast)->UseRealTime();
BENCHMARK(BM_ServerHealthz)->UseRealTime();
BENCHMARK(BM_Mhd)->Threads(8)->UseRealTime();
BENCHMARK(BM_Beast)->Threads(8)->UseRealTime();
BENCHMARK(BM_ServerHealthz)->Threads(8)->UseRealTime();

}  // namespace

// Requests a second of each run against libmicrohttpd's with as many clients.
class ThroughputRatios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        auto it = r.counters.find("items_per_second");
        if (it != r.counters.end()) rate_[r.benchmark_name()] = it->second;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, rate] : rate_) {
      std::string base = name;
      // Swaps only the part before the first slash, so "BM_Beast/real_time/threads:8" is compared
      // with "BM_Mhd/real_time/threads:8". If a filter left that run out, no ratio is printed.
      base.replace(0, base.find('/'), "BM_Mhd");
      auto b = rate_.find(base);
      if (b != rate_.end() && b->second > 0)
        std::printf("ratio %-38s requests/s against %-30s %5.2f\n", name.c_str(), base.c_str(), rate / b->second);
    }
  }

 private:
  std::map<std::string, double> rate_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ThroughputRatios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
