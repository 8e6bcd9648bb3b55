/*
 * Requests from any thread go into one of two queues, and a single worker thread moves them into a
 * curl multi handle, drives them and hands back their answers. Callbacks stay in a map keyed by
 * request id: Deliver takes the entry out just before running it, so erasing an entry is enough to
 * silence a request. The queues, map and counters live in one Shared block under its mutex, while
 * curl handles belong to the worker alone. Send starts the worker on demand, and Shutdown stops it
 * and leaves the client ready for another Send. URLs beginning with "local:" bypass all this and
 * are answered from the main-thread queue.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/core/main_thread_queue.h"
#include "platform/core/pending_work.h"

#ifndef TWINPIX_VERSION
#define TWINPIX_VERSION "0"
#endif

namespace {

struct Waiting {
  uint64_t id;
  HttpRequest req;
  PendingWork held;  // file:// only: a local read answers in-process, so --fast waits for it
};

// State shared by the client, its worker, its slots and the answers waiting in the main-thread
// queue; it outlives the client object when any of those do.
struct Shared {
  // Guards the members below. It is held for bookkeeping only: transfers, callbacks and the join
  // run with it free.
  std::mutex m;
  HttpClient::Options options;
  bool stopping = false;
  std::deque<Waiting> queue[2];  // by HttpLane: foreground first
  // Callbacks of every request not yet delivered; an answer whose id is gone is dropped.
  std::unordered_map<uint64_t, HttpClient::Callback> callbacks;
  // Ids that Cancel found in neither queue. The worker takes them up on its next pass, because
  // only it may touch curl handles.
  std::vector<uint64_t> cancelRunning;
  // Counts a request from the moment it leaves its queue until it is cancelled or its answer is
  // about to be delivered, so it includes transfers still being set up.
  int active = 0;
  int peak = 0;
  CURLM* multi = nullptr;  // set while the worker runs, for wake-ups

  // m held.
  void Wake() {
    // With no handle yet there is nobody to wake: a starting worker looks at the queues before its
    // first poll. A wake-up sent between two polls is not lost, since curl makes the next poll
    // return at once.
    if (multi) curl_multi_wakeup(multi);
  }
  // m held.
  size_t QueuedCount() const { return queue[0].size() + queue[1].size(); }
  std::deque<Waiting>* NextLane() {
    for (auto& q : queue)
      if (!q.empty()) return &q;
    return nullptr;
  }
};

// A line break inside a header or method would end that line early and start another one in the
// request.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool IsFileUrl(const std::string& url) {
  static constexpr std::string_view kScheme = "file://";
  return url.size() >= kScheme.size() &&
         std::equal(kScheme.begin(), kScheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Rounds to the nearest millisecond: 0.0126 s gives 12.6 + 0.5 = 13.1, cut to 13. Zero and
// negative times become 0.
long Millis(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000.0 + 0.5) : 0; }

}  // namespace

namespace {

// One running request. Curl keeps raw pointers to this object, its error buffer and its request
// body, so it is held by unique_ptr and must stay at one address until the easy handle is gone.
struct Transfer {
  uint64_t id = 0;
  HttpRequest req;
  PendingWork held;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> answerHeaders;
  size_t maxBody = 0;
  bool tooLarge = false;
  // Zeroed at the start, so an empty first byte tells Finish that curl wrote no message.
  char error[CURL_ERROR_SIZE] = {};

  // The easy handle must already be out of the multi handle. The header list goes second, because
  // curl refers to it without copying it.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // The body never grows past maxBody, so the subtraction below cannot wrap. With a bound of 100
  // and 90 bytes held, a chunk of 16 exceeds the 10 left and ends the transfer, while a chunk of
  // 10 still fits.
  const size_t n = size * count;
  // Counted here, after curl has undone any compression: a small gzip body can expand to gigabytes.
  if (n > t->maxBody - t->body.size()) {
    // Curl will report only a generic write error, so this flag lets Finish name the size limit
    // instead.
    t->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (t->body.empty()) {
    // Pictures are megabytes: size the buffer once when the length is announced.
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0)
      // No bound (SIZE_MAX) must not turn negative as a curl_off_t.
      t->body.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(length), t->maxBody)));
  }
  t->body.append(data, n);
  return n;
}

// Curl passes one complete header line per call. "Content-Type: image/png\r\n" is stored as the
// pair "Content-Type" and "image/png"; a line without a colon, such as the blank one that ends the
// headers, is skipped.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
      line.remove_suffix(1);
    // After a redirect or a 100 Continue the last status line is the answer's.
    static_cast<Transfer*>(user)->statusLine.assign(line);
    // A new status line begins a new answer, so the fields of a redirect or interim answer are
    // discarded.
    static_cast<Transfer*>(user)->answerHeaders.clear();
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    auto trim = [](std::string_view v) {
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
      return v;
    };
    static_cast<Transfer*>(user)->answerHeaders.emplace_back(std::string(trim(line.substr(0, colon))),
                                                             std::string(trim(line.substr(colon + 1))));
  }
  // Any other count would make curl abort the transfer.
  return n;
}

// Runs the callback here on the worker or posts it to the main thread. The closure holds its own
// reference to Shared, so a posted answer stays valid after the client is destroyed.
void Deliver(const std::shared_ptr<Shared>& shared, uint64_t id, HttpResponse response, bool onWorker) {
  {
    std::lock_guard<std::mutex> lock(shared->m);
    onWorker = onWorker || shared->options.answerOnWorker;
  }
  auto deliver = [shared, id, response = std::move(response)]() mutable {
    HttpClient::Callback callback;
    {
      std::lock_guard<std::mutex> lock(shared->m);
      // Looked up when the answer is delivered, not when it is posted, so a Cancel in between
      // still takes effect. Erasing the entry keeps the callback from running twice.
      auto it = shared->callbacks.find(id);
      if (it != shared->callbacks.end()) {
        callback = std::move(it->second);
        shared->callbacks.erase(it);
      }
    }
    // Called with the mutex free, so the callback may itself use Send, Cancel or Active.
    if (callback) {
      callback(std::move(response));
    } else {
      // Cancelled or shut down: the answer is dropped.
    }
  };
  if (onWorker)
    deliver();
  else
    MainThreadQueue::Post(std::move(deliver));
}

// Returns an empty string on success, else why the request cannot be sent.
std::string Setup(Transfer& t, const HttpClient::Options& options) {
  t.easy = curl_easy_init();
  if (!t.easy) return "curl_easy_init failed";
  for (const auto& [name, value] : t.req.headers) {
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
        name.find(':') != std::string::npos)
      return "Invalid request header: " + name;
  }
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, t.req.url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // A server must not redirect us onto the local disk.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(options.connectTimeoutS));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(options.totalTimeoutS));
  // With no byte limit the check stays off. The time is raised to at least one second because curl
  // takes 0 as "no check".
  if (options.lowSpeedBytesPerS > 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerS);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, options.lowSpeedTimeS));
  }
  // The request's own bound wins over the client's. If both are 0, SIZE_MAX stands for "no bound",
  // which spares OnBody a special case.
  t.maxBody = t.req.maxBodyBytes > 0 ? t.req.maxBodyBytes : options.maxBodyBytes;
  if (t.maxBody == 0) t.maxBody = SIZE_MAX;
  curl_easy_setopt(e, CURLOPT_USERAGENT, "twinpix/" TWINPIX_VERSION);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  // Pictures are hundreds of kilobytes: a larger receive buffer takes a body in a few reads and
  // write callbacks instead of one per 16 KiB.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L << 10);

  const std::string& method = t.req.method;
  if (method == "GET" || method.empty()) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (HasLineBreak(method) || method.find(' ') != std::string::npos)
      return "Invalid request method: " + method;
    // PUT and other verbs with a body use curl's POST machinery, and CURLOPT_CUSTOMREQUEST then
    // replaces the verb. A DELETE without a body changes only the verb.
    if (method == "POST" || method == "PUT" || !t.req.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // Curl does not copy this buffer, so the body has to stay untouched in t.req until the
      // transfer ends. The size is passed separately, so zero bytes inside the body are sent as
      // well.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.req.body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.req.body.size()));
    }
    if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  for (const auto& [name, value] : t.req.headers) {
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headers = curl_slist_append(t.headers, line.c_str());
  }
  // No 100-continue round trip before a body.
  t.headers = curl_slist_append(t.headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  return {};
}

// The size limit is tested before curl's code, since stopping in OnBody also yields an error code.
// A ConnectionError leaves the body empty, while an HTTP error keeps it for the caller. A file
// read has status 0 and so counts as a success.
HttpResponse Finish(Transfer& t, CURLcode code) {
  HttpResponse r;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.status = status;
  if (t.tooLarge) {
    r.result = HttpResult::ConnectionError;
    r.error = "Answer larger than " + std::to_string(t.maxBody) + " bytes";
  } else if (code != CURLE_OK) {
    r.result = HttpResult::ConnectionError;
    r.error = t.error[0] ? std::string(t.error) : std::string(curl_easy_strerror(code));
  } else if (status >= 400) {
    r.result = HttpResult::ProtocolError;
    r.error = t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
    r.body = std::move(t.body);
  } else {
    r.result = HttpResult::Success;
    r.body = std::move(t.body);
  }
  r.headers = std::move(t.answerHeaders);
  return r;
}

// Each pass applies cancellations, fills free places, lets curl work, then either delivers answers
// or sleeps. The by-value pointer keeps Shared alive for as long as the thread runs.
void RunWorker(std::shared_ptr<Shared> shared) {
  CURLM* multi = curl_multi_init();
  {
    std::lock_guard<std::mutex> lock(shared->m);
    shared->multi = multi;
  }
  std::unordered_map<uint64_t, std::unique_ptr<Transfer>> running;
  std::vector<std::unique_ptr<Transfer>> cancelled;
  std::vector<Waiting> starting;
  struct Answer {
    uint64_t id;
    HttpResponse response;
    PendingWork held;
    bool onWorker;
  };
  std::vector<Answer> answers;

  for (;;) {
    HttpClient::Options options;
    {
      std::lock_guard<std::mutex> lock(shared->m);
      if (shared->stopping) break;
      // An id missing from running has already been answered, so it is skipped. The others are
      // moved out here and torn down below without the lock.
      for (uint64_t id : shared->cancelRunning) {
        auto it = running.find(id);
        if (it == running.end()) continue;
        cancelled.push_back(std::move(it->second));
        running.erase(it);
        --shared->active;
      }
      shared->cancelRunning.clear();
      options = shared->options;
      // Lowering the bound stops nothing that runs: going from 6 to 2 with five active, four must
      // end before another request starts.
      while (shared->active < options.maxTransfers) {
        std::deque<Waiting>* lane = shared->NextLane();
        if (!lane) break;
        starting.push_back(std::move(lane->front()));
        lane->pop_front();
        ++shared->active;
        shared->peak = std::max(shared->peak, shared->active);
      }
    }
    // A handle must leave the multi handle before clear() destroys its Transfer and cleans it up.
    for (auto& t : cancelled) curl_multi_remove_handle(multi, t->easy);
    cancelled.clear();

    for (auto& q : starting) {
      auto t = std::make_unique<Transfer>();
      t->id = q.id;
      t->req = std::move(q.req);
      t->held = std::move(q.held);
      std::string problem = Setup(*t, options);
      if (problem.empty() && curl_multi_add_handle(multi, t->easy) != CURLM_OK)
        problem = "curl_multi_add_handle failed";
      // A request that could not start is answered like any other, with the default result
      // ConnectionError. Its place was already counted, so it is given back along with those of
      // finished transfers.
      if (!problem.empty()) {
        HttpResponse r;
        r.error = std::move(problem);
        answers.push_back(Answer{q.id, std::move(r), std::move(t->held), t->req.answerOnWorker});
        continue;
      }
      running.emplace(t->id, std::move(t));
    }
    starting.clear();

    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
      // Read before the handle is removed, because curl's message does not survive
      // curl_multi_remove_handle.
      const CURLcode code = msg->data.result;
      curl_multi_remove_handle(multi, msg->easy_handle);
      if (!raw) continue;
      auto it = running.find(raw->id);
      if (it == running.end()) continue;
      answers.push_back(
          Answer{raw->id, Finish(*it->second, code), std::move(it->second->held), it->second->req.answerOnWorker});
      running.erase(it);
    }
    if (!answers.empty()) {
      // The places are free before the answers are posted: a callback that asks Active() sees
      // its own transfer gone, and queued requests start on the next pass without a poll.
      {
        std::lock_guard<std::mutex> lock(shared->m);
        shared->active -= static_cast<int>(answers.size());
      }
      for (auto& a : answers) {
        Deliver(shared, a.id, std::move(a.response), a.onWorker);
        // Released only after Deliver, so for a file read the pending work lasts until its answer
        // has been posted or its callback has run.
        a.held.Release();
      }
      answers.clear();
      continue;
    }
    // Sleeps for up to a second, but returns early on socket activity, a curl timer or Wake.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  // Transfers still running at a stop end without an answer; Shutdown has already taken their
  // callbacks.
  for (auto& [id, t] : running) curl_multi_remove_handle(multi, t->easy);
  running.clear();
  {
    std::lock_guard<std::mutex> lock(shared->m);
    // Cleared under the mutex before the cleanup below, so Wake cannot reach a freed handle.
    shared->multi = nullptr;
    shared->active = 0;
  }
  curl_multi_cleanup(multi);
}

// Runs once per process however many clients are made, and before any of them can start a worker.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// With a bound of 0 or less the worker would never take a request from the queue.
HttpClient::Options Sanitize(HttpClient::Options o) {
  o.maxTransfers = std::max(1, o.maxTransfers);
  return o;
}

}  // namespace

std::string HttpResponse::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    // Equal sizes are required first, because this form of std::equal would otherwise read past
    // the end of name.
    if (k.size() == name.size() &&
        std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
      return v;
  }
  return {};
}

struct HttpClient::Impl {
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::mutex life;  // guards worker start and join
  std::thread worker;
  std::atomic<uint64_t> nextId{1};
};

HttpClient& HttpClient::Instance() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(const Options& options) : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  // Needs no lock: the worker starts with the first Send.
  impl_->shared->options = Sanitize(options);
}

HttpClient::~HttpClient() { Shutdown(); }

void HttpClient::Configure(const Options& options) {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  impl_->shared->options = Sanitize(options);
  // The worker copies the options on each pass, so waking it lets a larger bound start queued
  // requests at once.
  impl_->shared->Wake();
}

HttpClient::Options HttpClient::GetOptions() const {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  return impl_->shared->options;
}

namespace {
std::mutex g_localMutex;
// One handler for the whole process, shared by all clients.
HttpClient::LocalHandler g_localHandler;
}  // namespace

void HttpClient::SetLocalHandler(LocalHandler handler) {
  std::lock_guard<std::mutex> lock(g_localMutex);
  g_localHandler = std::move(handler);
}

uint64_t HttpClient::Send(HttpRequest req, Callback onDone) {
  const uint64_t id = impl_->nextId.fetch_add(1);
  if (req.url.rfind("local:", 0) == 0) {
    // The handler is looked up when the closure runs, so one set after Send but before then is
    // still used. It is copied out so that it runs without g_localMutex held.
    MainThreadQueue::Post([req = std::move(req), onDone = std::move(onDone)] {
      LocalHandler handler;
      {
        std::lock_guard<std::mutex> lock(g_localMutex);
        handler = g_localHandler;
      }
      HttpResponse response;
      if (handler) {
        response = handler(req);
      } else {
        response.error = "no local handler for " + req.url;
      }
      if (onDone) onDone(std::move(response));
    });
    return id;
  }
  std::lock_guard<std::mutex> life(impl_->life);
  // Starts the first worker, or a new one after Shutdown has joined the old. Where both mutexes
  // are needed, life is taken before m.
  if (!impl_->worker.joinable()) impl_->worker = std::thread(RunWorker, impl_->shared);
  Shared& s = *impl_->shared;
  std::lock_guard<std::mutex> lock(s.m);
  // Registered under the same lock as the queue entry, so the worker cannot finish a request whose
  // callback is not there yet.
  s.callbacks.emplace(id, std::move(onDone));
  // The lane and the URL are read before req is moved into the queue.
  const int lane = req.lane == HttpLane::Background ? 1 : 0;
  PendingWork held = IsFileUrl(req.url) ? PendingWork("file read") : PendingWork();
  s.queue[lane].push_back(Waiting{id, std::move(req), std::move(held)});
  s.Wake();
  return id;
}

uint64_t HttpClient::Get(const std::string& url, Callback onDone) {
  HttpRequest req;
  req.url = url;
  return Send(std::move(req), std::move(onDone));
}

uint64_t HttpClient::Post(const std::string& url, std::string body,
                          std::vector<std::pair<std::string, std::string>> headers,
                          Callback onDone) {
  // Filled by position, so this depends on the field order of HttpRequest. The fields left out
  // keep their defaults: foreground lane, the client's body bound and its choice of thread.
  return Send(HttpRequest{"POST", url, std::move(headers), std::move(body)}, std::move(onDone));
}

uint64_t HttpClient::Put(const std::string& url, std::string body,
                         std::vector<std::pair<std::string, std::string>> headers,
                         Callback onDone) {
  return Send(HttpRequest{"PUT", url, std::move(headers), std::move(body)}, std::move(onDone));
}

uint64_t HttpClient::Delete(const std::string& url, Callback onDone) {
  return Send(HttpRequest{"DELETE", url, {}, {}}, std::move(onDone));
}

void HttpClient::Cancel(uint64_t id) {
  Callback dropped;  // destroyed with the lock free
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  Shared& s = *impl_->shared;
  auto it = s.callbacks.find(id);
  // Nothing is registered under ids that were answered, cancelled or sent to a "local:" URL.
  if (it == s.callbacks.end()) return;
  dropped = std::move(it->second);
  s.callbacks.erase(it);
  for (auto& lane : s.queue) {
    auto q = std::find_if(lane.begin(), lane.end(), [id](const Waiting& e) { return e.id == id; });
    if (q != lane.end()) {
      lane.erase(q);
      return;
    }
  }
  // Either running or already answered and waiting in the main-thread queue. In the second case
  // the worker does not find the id, and erasing the callback above was enough.
  s.cancelRunning.push_back(id);
  s.Wake();
}

// Holding life throughout keeps Send from queueing a request or starting a worker until the old
// one has been joined and stopping is reset.
void HttpClient::Shutdown() {
  std::lock_guard<std::mutex> life(impl_->life);
  Shared& s = *impl_->shared;
  // Swapped out under m but destroyed after it is released, so destructors of captured objects do
  // not run inside that lock.
  std::unordered_map<uint64_t, Callback> dropped;
  std::deque<Waiting> droppedQueue[2];
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.stopping = true;
    dropped.swap(s.callbacks);
    for (int lane = 0; lane < 2; ++lane) droppedQueue[lane].swap(s.queue[lane]);
    s.cancelRunning.clear();
    s.Wake();
  }
  if (impl_->worker.joinable()) impl_->worker.join();
  std::lock_guard<std::mutex> lock(s.m);
  s.stopping = false;
}

// Checks every 2 ms, and at least once even when seconds is 0. A true result does not mean that
// the callbacks have run, since places are freed before answers are delivered.
bool HttpClient::WaitIdle(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(impl_->shared->m);
      if (impl_->shared->active == 0 && impl_->shared->QueuedCount() == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int HttpClient::Active() const {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  return impl_->shared->active;
}

int HttpClient::Queued() const {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  return static_cast<int>(impl_->shared->QueuedCount());
}

int HttpClient::PeakActive() const {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  return impl_->shared->peak;
}

void HttpClient::ResetPeak() {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  // Restarts from the running count and not from 0, so the peak is never below what is active.
  impl_->shared->peak = impl_->shared->active;
}
