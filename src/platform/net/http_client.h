#pragma once
// Asynchronous HTTP client: libcurl multi on one worker thread, answers delivered on the main
// thread through MainThreadQueue. Handles http://, https:// and file:// addresses.
//
// A bounded number of transfers run at once; further requests wait, in FIFO order within their
// lane. Every waiting request of the foreground lane (what the player is looking at) starts before
// any of the background lane (prefetching). A transfer's place is freed as soon as its body has
// arrived, before the answer reaches the main thread, so the network never waits on a frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class HttpLane {
  Foreground,  // the player waits for it
  Background,  // prefetching: starts only when no foreground request waits
};

struct HttpRequest {
  std::string method = "GET";  // GET, POST, PUT, DELETE, HEAD or any other verb
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Most bytes of the answer's body, counted after any transfer encoding is undone; past it the
  // transfer stops with a ConnectionError. 0: the client's Options::maxBodyBytes.
  size_t maxBodyBytes = 0;
  HttpLane lane = HttpLane::Foreground;
  // The callback runs on the client's worker thread as the answer arrives, as with
  // Options::answerOnWorker, for this request alone.
  bool answerOnWorker = false;
};

enum class HttpResult {
  Success,
  ConnectionError,  // no complete answer: refused, time-out, too slow, too large, cut short, bad
                    // address, missing file
  ProtocolError,    // the server answered with an HTTP error status (>= 400)
};

// Opaque. Answers no longer hold a transfer's place (it is freed when the body has arrived); the
// member below stays for source compatibility and is always empty.
class HttpSlot;

struct HttpResponse {
  HttpResult result = HttpResult::ConnectionError;
  long status = 0;    // 0 when no HTTP answer arrived (and for file://)
  std::string body;   // raw bytes; empty after a ConnectionError
  std::string error;  // empty on success; the status line ("HTTP/1.1 404 Not Found") for an HTTP
                      // error status, curl's message for a network error
  std::shared_ptr<HttpSlot> slot;
  // The answer's header fields as received (names as sent); after a redirect, the last answer's.
  std::vector<std::pair<std::string, std::string>> headers;
  // The first value of a header field, by name without regard to case; "" when absent.
  std::string Header(const std::string& name) const;
  bool ok() const { return result == HttpResult::Success; }
};

class HttpClient {
 public:
  struct Options {
    int maxTransfers = 6;
    double connectTimeoutS = 10;
    double totalTimeoutS = 60;
    // A transfer that moves fewer than lowSpeedBytesPerS bytes a second for lowSpeedTimeS seconds
    // is stopped, so a silent or trickling server cannot hold a slot until the total time-out.
    // 0 bytes: never.
    long lowSpeedBytesPerS = 1024;
    long lowSpeedTimeS = 15;
    size_t maxBodyBytes = size_t{8} << 20;  // for requests without their own bound; 0: none
    // Callbacks run on the client's worker thread as answers arrive, not on the main thread: for
    // callers with a thread of their own to hand the answer to, so no frame paces them. Such a
    // callback must be quick and must not call this client's Shutdown.
    bool answerOnWorker = false;
  };
  using Callback = std::function<void(HttpResponse)>;
  // Answers addresses that start with "local:" in-process: the handler runs on the main thread
  // (it may read the engine's clock) and its answer reaches onDone like any other. Without a
  // handler such a request fails as a ConnectionError. Cancel does not reach local requests.
  using LocalHandler = std::function<HttpResponse(const HttpRequest&)>;
  static void SetLocalHandler(LocalHandler handler);

  // The game's shared client, created on first use with default options.
  static HttpClient& Instance();

  HttpClient();
  explicit HttpClient(const Options& options);
  ~HttpClient();  // Shutdown()
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Takes effect for transfers started from now on; a larger bound starts queued requests.
  void Configure(const Options& options);
  Options GetOptions() const;

  // Thread-safe. onDone (may be empty) runs on the main thread during MainThreadQueue::Drain, or
  // on the worker when the request or the options say so.
  // Returns the request's id (never 0).
  uint64_t Send(HttpRequest req, Callback onDone);
  uint64_t Get(const std::string& url, Callback onDone);
  uint64_t Post(const std::string& url, std::string body,
                std::vector<std::pair<std::string, std::string>> headers, Callback onDone);
  uint64_t Put(const std::string& url, std::string body,
               std::vector<std::pair<std::string, std::string>> headers, Callback onDone);
  uint64_t Delete(const std::string& url, Callback onDone);

  // The request's callback never runs; a running transfer is stopped, a queued one dropped.
  // Unknown or finished ids are ignored.
  void Cancel(uint64_t id);
  // Cancels everything queued or in flight and joins the worker; answers already posted are
  // dropped. Safe to call twice; a later Send starts afresh.
  void Shutdown();
  // Waits up to `seconds` of real time until nothing is queued or in flight; true when idle.
  // Answers on the main thread are not delivered meanwhile.
  bool WaitIdle(double seconds);

  int Active() const;  // transfers running now
  int Queued() const;  // requests waiting for a place, both lanes
  int PeakActive() const;
  void ResetPeak();  // the peak restarts from the current Active()

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
