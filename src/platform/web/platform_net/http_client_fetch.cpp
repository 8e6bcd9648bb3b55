// The HTTP client in the page: the browser's fetch in place of curl. Transfers start and end on
// the browser's main thread (fetch answers arrive on its event loop); Send may come from any
// thread and hands its request over. The contract is the desktop one: two lanes, a bounded
// number of transfers, body size caps, time-outs, a place freed as soon as the body is in.
#include "platform/net/http_client.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/core/main_thread_queue.h"
#include "platform/core/pending_work.h"

namespace {

// Takes requests through Send, which files the callback under an id and queues a Waiting entry,
// then runs them as browser fetches. Pump, on the main thread, turns entries into Transfers by way
// of Start while there is room; fetch callbacks or the Watch timer end them in Finish, which frees
// the place, hands the answer to Deliver and pumps again. The callbacks map decides who gets an
// answer: once Cancel or Shutdown has removed an id, a late answer is dropped. Options, queues and
// callbacks are guarded by the mutex, which must not be held while a callback or Start runs.
struct Waiting {
  uint64_t id;
  HttpRequest req;
  PendingWork held;
};

struct Shared;

// One running transfer; owned by the fetch's userData until its last callback.
struct Transfer {
  // Keeps the shared state alive for the fetch callbacks, even if the client is gone by then.
  std::shared_ptr<Shared> shared;
  uint64_t id = 0;
  HttpRequest req;
  PendingWork held;
  // Owns the strings that headerPtrs points into, so it must not change once those pointers are
  // taken.
  std::vector<std::string> headerStore;
  std::vector<const char*> headerPtrs;
  size_t maxBody = 0;
  bool tooLarge = false;
  bool timedOut = false;
  bool gotHeaders = false;
  // Set when the answer is handed on or the transfer is aborted; later events then leave it alone.
  bool done = false;
  bool closing = false;  // closed by us: the error callback that closing runs leaves it alone
  // Set at the start and again whenever the byte count changes, so before the first bytes it
  // measures the connect time.
  double lastProgressMs = 0;
  uint64_t lastBytes = 0;
  long timer = 0;
  emscripten_fetch_t* fetch = nullptr;
};

struct Shared : std::enable_shared_from_this<Shared> {
  std::mutex m;
  HttpClient::Options options;
  // Index 0 is the foreground lane, 1 the background lane.
  std::deque<Waiting> queue[2];
  std::unordered_map<uint64_t, HttpClient::Callback> callbacks;
  // Main thread only: the transfers in flight by id.
  std::unordered_map<uint64_t, Transfer*> running;
  std::atomic<int> active{0};
  std::atomic<int> peak{0};
  // True while a pump sent from another thread is on its way, so that a burst of requests posts
  // one.
  std::atomic<bool> pumpPosted{false};
  // The caller must hold m.
  size_t QueuedCount() const { return queue[0].size() + queue[1].size(); }
};

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

void Deliver(const std::shared_ptr<Shared>& shared, uint64_t id, HttpResponse response) {
  bool onWorker;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    onWorker = shared->options.answerOnWorker;
  }
  // The callback is looked up when this runs, not when it is posted, so a Cancel in between still
  // takes effect.
  auto deliver = [shared, id, response = std::move(response)]() mutable {
    HttpClient::Callback callback;
    {
      std::lock_guard<std::mutex> lock(shared->m);
      auto it = shared->callbacks.find(id);
      if (it != shared->callbacks.end()) {
        callback = std::move(it->second);
        shared->callbacks.erase(it);
      }
    }
    // Called with the mutex released, so the callback may itself call Send or Cancel.
    if (callback) callback(std::move(response));
  };
  // Callers that asked for answers off the frame get them at once, on the browser's event loop.
  if (onWorker) deliver();
  else MainThreadQueue::Post(std::move(deliver));
}

void Pump(const std::shared_ptr<Shared>& shared);

// The transfer is over: its place is freed and the next one starts, before the answer reaches
// the frame.
void Finish(Transfer* t, HttpResponse r) {
  if (t->done) return;
  t->done = true;
  if (t->timer) emscripten_clear_timeout(t->timer);
  // Pump below works on this copy, not through t.
  auto shared = t->shared;
  // Taken out before Deliver, which may run the caller's callback at once: a Shutdown from there
  // must not find this transfer and free it while it is still in use here.
  shared->running.erase(t->id);
  shared->active.fetch_sub(1);
  Deliver(shared, t->id, std::move(r));
  Pump(shared);
}

std::vector<std::pair<std::string, std::string>> AnswerHeaders(emscripten_fetch_t* f) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t n = emscripten_fetch_get_response_headers_length(f);
  if (n == 0) return out;
  // One byte more than the text for the terminator; what is left of it at the end holds no colon
  // and is skipped, or is trimmed off.
  std::string raw(n + 1, '\0');
  emscripten_fetch_get_response_headers(f, raw.data(), raw.size());
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t end = raw.find('\n', pos);
    if (end == std::string::npos) end = raw.size();
    std::string_view line(raw.data() + pos, end - pos);
    pos = end + 1;
    // Splits at the first colon, so a value such as "12:30" keeps its own. Lines without a colon
    // are passed over.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto trim = [](std::string_view v) {
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == '\r' || v.back() == ' ' || v.back() == '\t' || v.back() == '\0'))
        v.remove_suffix(1);
      return v;
    };
    out.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  }
  return out;
}

HttpResponse Answer(Transfer* t, emscripten_fetch_t* f) {
  HttpResponse r;
  r.status = f->status;
  if (t->tooLarge) {
    r.error = "Answer larger than " + std::to_string(t->maxBody) + " bytes";
  } else if (t->timedOut) {
    r.error = t->gotHeaders ? "Operation timed out" : "Connection timed out";
  } else if (f->numBytes > t->maxBody) {
    r.error = "Answer larger than " + std::to_string(t->maxBody) + " bytes";
  } else if (f->status == 0) {
    // Status 0 means that no HTTP answer came at all.
    r.error = "Could not connect to " + t->req.url;
  } else if (f->status >= 400) {
    // An error status still carries its body, and a 404 with the text "Not Found" reads "HTTP/1.1
    // 404 Not Found".
    r.result = HttpResult::ProtocolError;
    r.error = "HTTP/1.1 " + std::to_string(f->status) + (f->statusText[0] ? std::string(" ") + f->statusText : "");
    r.body.assign(f->data ? f->data : "", f->data ? static_cast<size_t>(f->numBytes) : 0);
  } else {
    r.result = HttpResult::Success;
    r.body.assign(f->data ? f->data : "", f->data ? static_cast<size_t>(f->numBytes) : 0);
  }
  // A transfer that failed below HTTP reports no status, even if one had arrived before it was
  // given up.
  if (r.result == HttpResult::ConnectionError) r.status = 0;
  r.headers = AnswerHeaders(f);
  return r;
}

// Closes and frees the transfer; its fetch's error callback, run by the close, skips it.
void Close(Transfer* t) {
  // Must be set before the close: without it OnDone would free t, and the delete below would free
  // it again.
  t->closing = true;
  emscripten_fetch_close(t->fetch);
  delete t;
}

// Serves success and error alike; Answer tells them apart by the status.
void OnDone(emscripten_fetch_t* f) {
  auto* t = static_cast<Transfer*>(f->userData);
  if (t->closing) return;
  if (!t->done) Finish(t, Answer(t, f));
  emscripten_fetch_close(f);
  delete t;
}

void OnProgress(emscripten_fetch_t* f) {
  auto* t = static_cast<Transfer*>(f->userData);
  if (t->done || t->closing) return;
  t->gotHeaders = true;
  // Counted as the browser hands the body over, after any content encoding is undone.
  const uint64_t have = f->dataOffset + f->numBytes;
  // The announced size is tested too: with a cap of 1000 and a total of 5000 the transfer ends at
  // the first progress event instead of after 1000 bytes. A total of 0 means the size is not
  // known.
  if (have > t->maxBody || (f->totalBytes > 0 && f->totalBytes > t->maxBody)) {
    t->tooLarge = true;
    HttpResponse r;
    r.error = "Answer larger than " + std::to_string(t->maxBody) + " bytes";
    Finish(t, std::move(r));
    // Not closed from inside its own callback: right after it.
    t->closing = true;
    // Finish has already removed t from running, so AbortRunning cannot reach it and this timer is
    // left to free it.
    emscripten_set_timeout([](void* u) {
      auto* t = static_cast<Transfer*>(u);
      emscripten_fetch_close(t->fetch);
      delete t;
    }, 0, t);
    return;
  }
  // An event with an unchanged count is no progress and leaves the low-speed clock running.
  if (have != t->lastBytes) {
    t->lastBytes = have;
    t->lastProgressMs = emscripten_get_now();
  }
}

void OnReadyState(emscripten_fetch_t* f) {
  auto* t = static_cast<Transfer*>(f->userData);
  // Ready state 2 means the headers are in; from here Watch applies the low-speed rule instead of
  // the connect time-out.
  if (!t->closing && f->readyState >= 2) t->gotHeaders = true;
}

// Ticks once a second: the connect time-out, the total time-out and the low-speed rule.
void Watch(void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->done) return;
  HttpClient::Options o;
  {
    std::lock_guard<std::mutex> lock(t->shared->m);
    // Read afresh at each tick, so Configure changes these two limits for running transfers as
    // well; the total time-out was fixed in Start.
    o = t->shared->options;
  }
  const double now = emscripten_get_now();
  bool stop = false;
  if (!t->gotHeaders && o.connectTimeoutS > 0 && now - t->lastProgressMs > o.connectTimeoutS * 1000) stop = true;
  // Measures the time since the byte count last changed: with lowSpeedTimeS at 30, a body that
  // stands still for more than 30 s is given up. The window is at least one second.
  if (t->gotHeaders && o.lowSpeedBytesPerS > 0 &&
      now - t->lastProgressMs > std::max(1L, o.lowSpeedTimeS) * 1000.0)
    stop = true;
  if (stop) {
    t->timedOut = true;
    HttpResponse r;
    r.error = t->gotHeaders ? "Transfer too slow" : "Connection timed out";
    // This timer has just fired, so Finish has nothing to clear.
    t->timer = 0;
    Finish(t, std::move(r));
    Close(t);
    return;
  }
  // Each timeout fires once; the new handle is kept so that Finish or AbortRunning can stop the
  // next tick before t is freed.
  t->timer = emscripten_set_timeout(Watch, 1000, t);
}

HttpResponse ReadFile(const std::string& url, size_t maxBody) {
  HttpResponse r;
  std::string path = url.substr(7);
  if (path.rfind("localhost/", 0) == 0) path = path.substr(9);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    r.error = "Couldn't open file " + path;
    return r;
  }
  std::string body;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Compared by subtraction because body.size() + n could overflow with a cap of SIZE_MAX; the
    // body never exceeds the cap, so the difference cannot wrap.
    if (n > maxBody - body.size()) {
      std::fclose(f);
      r.error = "Answer larger than " + std::to_string(maxBody) + " bytes";
      return r;
    }
    body.append(buf, n);
  }
  std::fclose(f);
  r.result = HttpResult::Success;
  r.body = std::move(body);
  return r;
}

void Start(const std::shared_ptr<Shared>& shared, Waiting w, const HttpClient::Options& o) {
  // The request's own cap goes before the client's, and 0 in both means no limit.
  size_t maxBody = w.req.maxBodyBytes > 0 ? w.req.maxBodyBytes : o.maxBodyBytes;
  if (maxBody == 0) maxBody = SIZE_MAX;
  if (StartsWithNoCase(w.req.url, "file://")) {
    // Read in one go on this thread, without taking a transfer place.
    Deliver(shared, w.id, ReadFile(w.req.url, maxBody));
    return;
  }
  // A refused request is answered through Deliver like the others and takes no place, so Pump
  // simply goes on to the next.
  auto fail = [&](const std::string& why) {
    HttpResponse r;
    r.error = why;
    Deliver(shared, w.id, std::move(r));
  };
  // The conditional makes a copy and the reference keeps it alive, so method stays valid after
  // w.req is moved away below.
  const std::string& method = w.req.method.empty() ? std::string("GET") : w.req.method;
  // The length limit keeps the method, with its terminator, from being cut short in
  // attr.requestMethod.
  if (method.size() >= 32 || HasLineBreak(method) || method.find(' ') != std::string::npos)
    return fail("Invalid request method: " + method);
  if (!StartsWithNoCase(w.req.url, "http://") && !StartsWithNoCase(w.req.url, "https://"))
    return fail("Unsupported protocol: " + w.req.url);
  auto* t = new Transfer;
  t->shared = shared;
  t->id = w.id;
  t->held = std::move(w.held);
  t->req = std::move(w.req);
  t->maxBody = maxBody;
  for (const auto& [name, value] : t->req.headers) {
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
      delete t;
      return fail("Invalid request header: " + name);
    }
    t->headerStore.push_back(name);
    t->headerStore.push_back(value);
  }
  // Pointers are taken only now that the store is full, since a push_back could move the strings.
  for (const auto& h : t->headerStore) t->headerPtrs.push_back(h.c_str());
  // The fetch API finds the end of the name and value list by this null.
  t->headerPtrs.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", method.c_str());
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.onsuccess = OnDone;
  attr.onerror = OnDone;
  attr.onprogress = OnProgress;
  attr.onreadystatechange = OnReadyState;
  attr.userData = t;
  attr.requestHeaders = t->headerPtrs.data();
  // Seconds become milliseconds, 30 giving 30000; 0 sets no total limit.
  attr.timeoutMSecs = o.totalTimeoutS > 0 ? static_cast<unsigned long>(o.totalTimeoutS * 1000) : 0;
  if (!t->req.body.empty()) {
    // Points into t rather than to a copy, so the request must stay unchanged until the fetch is
    // closed.
    attr.requestData = t->req.body.data();
    attr.requestDataSize = t->req.body.size();
  }
  // Entered and counted before the fetch is started, because its callbacks end in Finish, which
  // undoes both.
  shared->running[t->id] = t;
  const int now = shared->active.fetch_add(1) + 1;
  int seen = shared->peak.load();
  // Raises the peak to now unless it is already as high; a failed exchange reloads seen, so a
  // ResetPeak from another thread is taken into account.
  while (now > seen && !shared->peak.compare_exchange_weak(seen, now)) {
  }
  t->lastProgressMs = emscripten_get_now();
  t->timer = emscripten_set_timeout(Watch, 1000, t);
  t->fetch = emscripten_fetch(&attr, t->req.url.c_str());
}

// Main thread: starts waiting requests while there is room, foreground first.
void Pump(const std::shared_ptr<Shared>& shared) {
  // Cleared before the queues are read: a request added during this run then posts a new pump
  // instead of being overlooked.
  shared->pumpPosted.store(false);
  for (;;) {
    Waiting w;
    HttpClient::Options o;
    {
      std::lock_guard<std::mutex> lock(shared->m);
      o = shared->options;
      if (shared->active.load() >= o.maxTransfers) return;
      std::deque<Waiting>* lane = !shared->queue[0].empty() ? &shared->queue[0]
                                  : !shared->queue[1].empty() ? &shared->queue[1] : nullptr;
      if (!lane) return;
      w = std::move(lane->front());
      lane->pop_front();
    }
    // Called outside the lock, because Start may call Deliver, which takes the same mutex.
    Start(shared, std::move(w), o);
  }
}

void PumpOnMain(void* user) {
  // A heap copy of the pointer, so the shared state lives until the main thread gets here.
  auto* holder = static_cast<std::shared_ptr<Shared>*>(user);
  Pump(*holder);
  delete holder;
}

// From any thread: the main thread starts what waits, without waiting for a frame.
void SchedulePump(const std::shared_ptr<Shared>& shared) {
  if (emscripten_is_main_runtime_thread()) {
    Pump(shared);
    return;
  }
  // A pump already on its way will find this request too, since it was queued before this call.
  if (shared->pumpPosted.exchange(true)) return;
  emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, PumpOnMain, new std::shared_ptr<Shared>(shared));
}

HttpClient::Options Sanitize(HttpClient::Options o) {
  // With no places at all Pump would never start anything.
  if (o.maxTransfers < 1) o.maxTransfers = 1;
  return o;
}

// Guards the local handler, which is one for the whole process and not per client.
std::mutex g_localMutex;
HttpClient::LocalHandler g_localHandler;

}  // namespace

// Gives the first match, ignoring case. A missing header and an empty one both return an empty
// string.
std::string HttpResponse::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() == name.size() &&
        std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
      return v;
  }
  return {};
}

struct HttpClient::Impl {
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::atomic<uint64_t> nextId{1};
};

HttpClient& HttpClient::Instance() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(const Options& options) : impl_(std::make_unique<Impl>()) {
  impl_->shared->options = Sanitize(options);
}

HttpClient::~HttpClient() { Shutdown(); }

void HttpClient::Configure(const Options& options) {
  {
    std::lock_guard<std::mutex> lock(impl_->shared->m);
    impl_->shared->options = Sanitize(options);
  }
  // A higher limit may make room for waiting requests; a lower one stops no running transfer.
  SchedulePump(impl_->shared);
}

HttpClient::Options HttpClient::GetOptions() const {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  return impl_->shared->options;
}

void HttpClient::SetLocalHandler(LocalHandler handler) {
  std::lock_guard<std::mutex> lock(g_localMutex);
  g_localHandler = std::move(handler);
}

uint64_t HttpClient::Send(HttpRequest req, Callback onDone) {
  const uint64_t id = impl_->nextId.fetch_add(1);
  // Local addresses skip the lanes, the limits and the callbacks map, so Cancel does not find
  // their ids and Active and Queued do not count them.
  if (req.url.rfind("local:", 0) == 0) {
    MainThreadQueue::Post([req = std::move(req), onDone = std::move(onDone)] {
      LocalHandler handler;
      {
        std::lock_guard<std::mutex> lock(g_localMutex);
        // Copied so that the handler runs without the lock and may itself set another one.
        handler = g_localHandler;
      }
      HttpResponse response;
      if (handler) response = handler(req);
      else response.error = "no local handler for " + req.url;
      if (onDone) onDone(std::move(response));
    });
    return id;
  }
  Shared& s = *impl_->shared;
  {
    std::lock_guard<std::mutex> lock(s.m);
    // Stored under the same lock as the queue entry, so Cancel and Shutdown see both or neither.
    s.callbacks.emplace(id, std::move(onDone));
    const int lane = req.lane == HttpLane::Background ? 1 : 0;
    // Made before req is moved into the queue below, as it reads the address.
    PendingWork held = StartsWithNoCase(req.url, "file://") ? PendingWork("file read") : PendingWork();
    s.queue[lane].push_back(Waiting{id, std::move(req), std::move(held)});
  }
  // On the main thread this may start the request right here. With answerOnWorker set, a file read
  // or a refused request can then run onDone before Send has returned the id.
  SchedulePump(impl_->shared);
  return id;
}

uint64_t HttpClient::Get(const std::string& url, Callback onDone) {
  HttpRequest req;
  req.url = url;
  return Send(std::move(req), std::move(onDone));
}

uint64_t HttpClient::Post(const std::string& url, std::string body,
                          std::vector<std::pair<std::string, std::string>> headers, Callback onDone) {
  return Send(HttpRequest{"POST", url, std::move(headers), std::move(body)}, std::move(onDone));
}

uint64_t HttpClient::Put(const std::string& url, std::string body,
                         std::vector<std::pair<std::string, std::string>> headers, Callback onDone) {
  return Send(HttpRequest{"PUT", url, std::move(headers), std::move(body)}, std::move(onDone));
}

uint64_t HttpClient::Delete(const std::string& url, Callback onDone) {
  return Send(HttpRequest{"DELETE", url, {}, {}}, std::move(onDone));
}

namespace {
// Main thread: stops a running transfer without an answer.
void AbortRunning(std::shared_ptr<Shared> shared, uint64_t id) {
  auto it = shared->running.find(id);
  // The transfer may have ended already, or the request may never have become one.
  if (it == shared->running.end()) return;
  Transfer* t = it->second;
  t->done = true;
  // A tick left pending would run Watch on freed memory.
  if (t->timer) emscripten_clear_timeout(t->timer);
  shared->running.erase(it);
  shared->active.fetch_sub(1);
  Close(t);
  Pump(shared);
}
}  // namespace

void HttpClient::Cancel(uint64_t id) {
  // Declared outside the locked block, so whatever the callback holds is destroyed after the mutex
  // is released.
  Callback dropped;
  auto shared = impl_->shared;
  {
    std::lock_guard<std::mutex> lock(shared->m);
    auto it = shared->callbacks.find(id);
    // Already answered or cancelled, or a local request.
    if (it == shared->callbacks.end()) return;
    dropped = std::move(it->second);
    shared->callbacks.erase(it);
    for (auto& lane : shared->queue) {
      auto q = std::find_if(lane.begin(), lane.end(), [id](const Waiting& e) { return e.id == id; });
      if (q != lane.end()) {
        lane.erase(q);
        // Still waiting, so there is no transfer to stop.
        return;
      }
    }
  }
  if (emscripten_is_main_runtime_thread()) AbortRunning(shared, id);
  // From another thread the transfer runs on, its answer dropped for want of a callback.
}

void HttpClient::Shutdown() {
  auto shared = impl_->shared;
  std::unordered_map<uint64_t, Callback> dropped;
  std::deque<Waiting> droppedQueue[2];
  {
    std::lock_guard<std::mutex> lock(shared->m);
    dropped.swap(shared->callbacks);
    // Emptied before the aborts below: each of them ends in Pump, which would otherwise start the
    // waiting requests.
    for (int lane = 0; lane < 2; ++lane) droppedQueue[lane].swap(shared->queue[lane]);
  }
  if (emscripten_is_main_runtime_thread()) {
    std::vector<uint64_t> ids;
    // The ids are copied first because AbortRunning erases from running, which would break a loop
    // over the map.
    for (const auto& [id, t] : shared->running) ids.push_back(id);
    for (uint64_t id : ids) AbortRunning(shared, id);
  }
}

bool HttpClient::WaitIdle(double) {
  // Answers come on the browser's event loop, which a wait here would hold up: only says.
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  // Finish frees the place before a posted answer has run, so this can be true while a callback is
  // still to come.
  return impl_->shared->active.load() == 0 && impl_->shared->QueuedCount() == 0;
}

int HttpClient::Active() const { return impl_->shared->active.load(); }

int HttpClient::Queued() const {
  std::lock_guard<std::mutex> lock(impl_->shared->m);
  return static_cast<int>(impl_->shared->QueuedCount());
}

int HttpClient::PeakActive() const { return impl_->shared->peak.load(); }

// Restarts from the transfers now running rather than from 0, since they still count towards the
// peak.
void HttpClient::ResetPeak() { impl_->shared->peak.store(impl_->shared->active.load()); }
