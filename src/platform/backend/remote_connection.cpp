#include "platform/backend/remote_connection.h"

#include "platform/backend/embedded_services.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "store/keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>
#include <map>

using json = nlohmann::json;

namespace {

constexpr const char* kSecretFile = "device_secret";

BackendErrorKind KindOf(const std::string& kind, long status) {
  static const std::map<std::string, BackendErrorKind> kinds = {
      {"bad_request", BackendErrorKind::InvalidArgument},
      {"invalid_key", BackendErrorKind::InvalidArgument},
      {"too_deep", BackendErrorKind::InvalidArgument},
      {"too_large", BackendErrorKind::InvalidArgument},
      {"unauthenticated", BackendErrorKind::PermissionDenied},
      {"forbidden", BackendErrorKind::PermissionDenied},
      {"device_exists", BackendErrorKind::PermissionDenied},
      {"not_found", BackendErrorKind::ObjectNotFound},
      {"object_too_large", BackendErrorKind::ObjectTooLarge},
      {"precondition_failed", BackendErrorKind::Storage},
      {"rate_limited", BackendErrorKind::Unavailable},
      {"unavailable", BackendErrorKind::Unavailable},
      {"email_already_in_use", BackendErrorKind::EmailAlreadyInUse},
      {"invalid_email", BackendErrorKind::InvalidEmail},
      {"weak_password", BackendErrorKind::WeakPassword},
      {"invalid_credentials", BackendErrorKind::InvalidCredentials},
  };
  if (auto it = kinds.find(kind); it != kinds.end()) return it->second;
  if (status == 401 || status == 403) return BackendErrorKind::PermissionDenied;
  if (status == 404) return BackendErrorKind::ObjectNotFound;
  if (status == 429 || status == 502 || status == 503 || status == 504) return BackendErrorKind::Unavailable;
  if (status >= 400 && status < 500) return BackendErrorKind::InvalidArgument;
  return BackendErrorKind::Storage;
}

// The secret file is the device's key to its own record: only its owner may read it.
bool WriteSecretFile(const std::string& file, const std::string& secret, std::string& problem) {
  const std::string tmp = file + ".tmp";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = std::string("cannot write ") + file + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = secret + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
    problem = std::string("cannot write ") + file + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

std::string ReadSecretFile(const std::string& file) {
  if (!Paths::FileExists(file)) return "";
  struct stat st{};
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(file.c_str(), 0600);
  std::string text;
  try {
    text = Paths::ReadAllText(file);
  } catch (const std::exception& e) {
    Log::Error(std::string("backend: ") + e.what());
    return "";
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += ch;
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string RemoteErrorKind(const HttpResponse& r) {
  json body = json::parse(r.body, nullptr, false);
  if (body.is_object() && body.contains("kind") && body["kind"].is_string()) return body["kind"].get<std::string>();
  return "";
}

BackendError RemoteError(const HttpResponse& r) {
  if (r.result == HttpResult::ConnectionError)
    return BackendError{BackendErrorKind::Unavailable, "the server cannot be reached: " + r.error};
  json body = json::parse(r.body, nullptr, false);
  std::string kind, message;
  if (body.is_object()) {
    if (body.contains("kind") && body["kind"].is_string()) kind = body["kind"].get<std::string>();
    if (body.contains("error") && body["error"].is_string()) message = body["error"].get<std::string>();
  }
  if (message.empty()) message = r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error;
  if (kind == "rate_limited") {
    const std::string after = r.Header("Retry-After");
    if (!after.empty()) message += " (retry after " + after + " s)";
  }
  return BackendError{KindOf(kind, r.status), message};
}

std::string RemoteDbTarget(const std::string& path) {
  std::string target = "/db";
  for (const auto& key : store_keys::SplitPath(path)) target += "/" + UrlEncode(key);
  return (target == "/db" ? target + "/" : target) + ".json";
}

// ---------------------------------------------------------------- the connection

// Jobs waiting for their time; each goes to the completion thread when it comes.
struct RemoteConnection::Timer {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::condition_variable wake;
  std::multimap<Clock::time_point, std::function<void()>> jobs;  // under mutex
  bool stopping = false;                                         // under mutex
  // Jobs not yet run on the completion thread; shared with the jobs posted there.
  std::shared_ptr<std::atomic<int>> open = std::make_shared<std::atomic<int>>(0);
  std::thread thread;

  void Add(Clock::duration delay, std::function<void()> job, const std::shared_ptr<BackendWorker>& worker) {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return;
    ++*open;
    jobs.emplace(Clock::now() + delay, [job = std::move(job), worker, open = open]() mutable {
      worker->Post([job = std::move(job), open] {
        job();
        --*open;
      });
    });
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
    wake.notify_one();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
      if (jobs.empty()) {
        wake.wait(lock);
        continue;
      }
      auto first = jobs.begin();
      if (first->first > Clock::now()) {
        wake.wait_until(lock, first->first);
        continue;
      }
      auto job = std::move(first->second);
      jobs.erase(first);
      lock.unlock();
      job();
      lock.lock();
    }
  }

  ~Timer() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      *open -= static_cast<int>(jobs.size());
      jobs.clear();
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
  }
};

RemoteConnection::RemoteConnection(const RemoteBackendOptions& options)
    : options_(options),
      secret_(options.deviceSecret),
      worker_(std::make_shared<BackendWorker>()),
      timer_(std::make_unique<Timer>()) {
  while (!options_.baseUrl.empty() && options_.baseUrl.back() == '/') options_.baseUrl.pop_back();
  HttpClient::Options http;
  http.maxTransfers = 1;
  http.connectTimeoutS = options.connectTimeoutS;
  http.totalTimeoutS = options.totalTimeoutS;
  http.lowSpeedBytesPerS = options.lowSpeedBytesPerS;
  http.lowSpeedTimeS = options.lowSpeedTimeS;
  http.maxBodyBytes = size_t{64} << 20;
  // Answers go straight to the completion thread: records are not paced by frames, and at quit
  // the writes still queued can land while the main thread waits.
  http.answerOnWorker = true;
  data_.Configure(http);
  files_.Configure(http);
}

bool RemoteConnection::Drain(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto left = [&] { return std::max(0.0, std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count()); };
  // An answer may lead to another request (a transaction's write after its read), so the lanes
  // count as done only when they stay idle across a short look.
  for (int quiet = 0; quiet < 3;) {
    if (!data_.WaitIdle(left()) || !files_.WaitIdle(left())) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    quiet = data_.Active() + data_.Queued() + files_.Active() + files_.Queued() + *timer_->open == 0 ? quiet + 1 : 0;
    if (left() <= 0) return quiet > 0;
  }
  return true;
}

RemoteConnection::~RemoteConnection() {
  timer_.reset();
  data_.Shutdown();
  files_.Shutdown();
}

std::string RemoteConnection::DeviceSecret() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return secret_;
}

void RemoteConnection::SetDeviceSecret(std::string secret) {
  std::lock_guard<std::mutex> lock(mutex_);
  secret_ = std::move(secret);
}

void RemoteConnection::Send(Lane lane, std::string method, std::string target, std::string body, Headers extra,
                            std::function<void(HttpResponse)> done, size_t maxBodyBytes) {
  HttpRequest req;
  req.method = std::move(method);
  req.url = options_.baseUrl + target;
  req.body = std::move(body);
  req.maxBodyBytes = maxBodyBytes;
  if (!options_.operatorToken.empty()) {
    req.headers.emplace_back("Authorization", "Bearer " + options_.operatorToken);
  } else if (!options_.deviceId.empty()) {
    req.headers.emplace_back("X-Twinpix-Device", options_.deviceId);
    const std::string secret = DeviceSecret();
    if (!secret.empty()) req.headers.emplace_back("Authorization", "Device " + secret);
  }
  for (auto& h : extra) req.headers.push_back(std::move(h));
  // The answer arrives on the main thread; the task completes on the completion thread, as the
  // embedded backend's do, so continuations and transaction updates stay off the frame.
  auto worker = worker_;
  auto onAnswer = [worker, done = std::move(done)](HttpResponse r) mutable {
    r.slot.reset();
    worker->Post([done, r = std::move(r)]() mutable { done(std::move(r)); });
  };
  (lane == Lane::Data ? data_ : files_).Send(std::move(req), std::move(onAnswer));
}

void RemoteConnection::After(std::chrono::milliseconds delay, std::function<void()> job) {
  timer_->Add(delay, std::move(job), worker_);
}

// ---------------------------------------------------------------- first contact

RemoteBackend::RemoteBackend(RemoteBackendOptions options) {
  if (options.deviceSecret.empty() && !options.dataDir.empty() && options.operatorToken.empty())
    options.deviceSecret = ReadSecretFile(Paths::Combine(options.dataDir, kSecretFile));
  connection_ = std::make_shared<RemoteConnection>(options);
  services_.database = MakeRemoteDatabase(connection_);
  services_.files = MakeRemoteFileStore(connection_);
  services_.auth = MakeRemoteAccounts(connection_);
  services_.remoteConfig = MakeRemoteConfig(connection_);
  services_.analytics = MakeRemoteAnalytics(connection_);
  services_.wins = MakeRemoteWins(connection_);
  services_.board = MakeRemoteBoard(connection_);
  if (!options.dataDir.empty())
    services_.messaging = MakeEmbeddedMessaging(connection_->Worker(), services_.database, options.dataDir);
}

RemoteBackend::~RemoteBackend() {
  // Like the embedded backend, the writes issued before quit get their chance to land.
  if (!connection_->Drain(2.0))
    Log::Warning("backend: requests to the server still open at quit were dropped");
}

namespace {

struct ConnectState {
  std::weak_ptr<RemoteConnection> connection;
  BackendTask<std::string> task;
  bool registered = false;  // POST /devices already asked in this attempt
};

void Probe(std::shared_ptr<ConnectState> s);

void Register(std::shared_ptr<ConnectState> s) {
  auto c = s->connection.lock();
  if (!c) return s->task.Succeed("unavailable: the backend is closed");
  s->registered = true;
  const std::string id = c->Options().deviceId;
  c->Send(RemoteConnection::Lane::Data, "POST", "/devices", json{{"device", id}}.dump(),
          {{"Content-Type", "application/json"}}, [s, id](HttpResponse r) {
            auto c = s->connection.lock();
            if (!c) return s->task.Succeed("unavailable: the backend is closed");
            if (r.ok()) {
              json body = json::parse(r.body, nullptr, false);
              if (!body.is_object() || !body.contains("secret") || !body["secret"].is_string() ||
                  body["secret"].get<std::string>().empty())
                return s->task.Succeed("unavailable: the server's answer to POST /devices holds no secret");
              std::string secret = body["secret"].get<std::string>();
              std::string problem;
              const std::string dir = c->Options().dataDir;
              if (!dir.empty() && !WriteSecretFile(Paths::Combine(dir, kSecretFile), secret, problem)) {
                // Without the file the next run could never write again: do not go on with it.
                Log::Error("backend: " + problem);
                return s->task.Succeed("unavailable: " + problem);
              }
              c->SetDeviceSecret(std::move(secret));
              Log::Info("backend: device " + id + " registered with the server");
              return Probe(s);
            }
            if (RemoteErrorKind(r) == "device_exists") {
              const std::string why = "the server already holds a secret for device " + id +
                                      " and this data folder has no valid device_secret: the device can neither "
                                      "read nor write the online data until an operator removes the device on "
                                      "the server";
              if (c->FirstTelling()) Log::Error("backend: " + why);
              return s->task.Succeed("unavailable: " + why);
            }
            s->task.Succeed("unavailable: " + RemoteError(r).message);
          });
}

// An identified read: the server is there and knows the device.
void Probe(std::shared_ptr<ConnectState> s) {
  auto c = s->connection.lock();
  if (!c) return s->task.Succeed("unavailable: the backend is closed");
  c->Send(RemoteConnection::Lane::Data, "GET", "/db/ResetScore/IsReset.json", "", {}, [s](HttpResponse r) {
    if (r.ok()) return s->task.Succeed("available");
    const std::string kind = RemoteErrorKind(r);
    auto c = s->connection.lock();
    // A secret the server does not know (its data started afresh): ask for a new one.
    if (kind == "unauthenticated" && c && !s->registered && c->Options().operatorToken.empty())
      return Register(s);
    s->task.Succeed("unavailable: " + RemoteError(r).message);
  });
}

}  // namespace

BackendTask<std::string> RemoteBackend::Connect() {
  auto s = std::make_shared<ConnectState>();
  s->connection = connection_;
  const bool device = connection_->Options().operatorToken.empty();
  if (device && connection_->Options().deviceId.empty()) {
    s->task.Succeed("unavailable: no device identifier");
  } else if (device && connection_->DeviceSecret().empty()) {
    Register(s);
  } else {
    Probe(s);
  }
  return s->task;
}
