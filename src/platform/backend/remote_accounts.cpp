// Accounts on the server: POST /accounts/create and /accounts/signin. The server keeps the
// password hashes; the device keeps only who is signed in, for this run. Analytics events go to
// POST /analytics.
#include "platform/backend/remote_connection.h"

#include <nlohmann/json.hpp>

#include <mutex>

using json = nlohmann::json;

namespace {

// Both account requests go through Ask and differ only in their target. The signed-in user sits in
// State, which the answer callbacks share, so an answer that arrives after this object is gone
// still has a place to write.
class RemoteAccounts : public AuthService {
 public:
  explicit RemoteAccounts(std::shared_ptr<RemoteConnection> c) : c_(std::move(c)), s_(std::make_shared<State>()) {}

  BackendTask<AuthUser> CreateAccount(const std::string& email, const std::string& password) override {
    return Ask("/accounts/create", email, password);
  }
  BackendTask<AuthUser> SignIn(const std::string& email, const std::string& password) override {
    return Ask("/accounts/signin", email, password);
  }
  // Returns a copy taken under the lock, since an answer may set the user from another thread.
  std::optional<AuthUser> CurrentUser() const override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->user;
  }
  // Forgets the user on this device only; no request goes to the server.
  void SignOut() override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->user.reset();
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::optional<AuthUser> user;
  };

  BackendTask<AuthUser> Ask(const std::string& target, const std::string& email, const std::string& password) {
    BackendTask<AuthUser> task;
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default handler
    // would throw from dump.
    const std::string body = json{{"email", email}, {"password", password}}.dump(-1, ' ', false,
                                                                                   json::error_handler_t::replace);
    c_->Send(RemoteConnection::Lane::Data, "POST", target, body, {{"Content-Type", "application/json"}},
             [task, s = s_](HttpResponse r) {
               if (!r.ok()) return task.Fail(RemoteError(r));
               // With exceptions off, a body that is not JSON becomes a discarded value, which
               // fails is_object and ends as the Storage error.
               json answer = json::parse(r.body, nullptr, false);
               if (!answer.is_object() || !answer.contains("uid") || !answer["uid"].is_string())
                 return task.Fail({BackendErrorKind::Storage, "the server's account answer holds no uid"});
               AuthUser user;
               user.uid = answer["uid"].get<std::string>();
               if (answer.contains("email") && answer["email"].is_string()) user.email = answer["email"].get<std::string>();
               {
                 // The user is stored before the task succeeds, so a continuation that calls
                 // CurrentUser finds it. The block releases the lock first, because such a call
                 // would otherwise wait on a mutex its own thread holds.
                 std::lock_guard<std::mutex> lock(s->mutex);
                 s->user = user;
               }
               task.Succeed(std::move(user));
             });
    return task;
  }

  std::shared_ptr<RemoteConnection> c_;
  std::shared_ptr<State> s_;
};

// Each event as it comes, in a batch of one; the answer is not looked at (nothing waits for an
// analytics event, and nothing is told of one that was lost).
class RemoteAnalytics : public AnalyticsSink {
 public:
  explicit RemoteAnalytics(std::shared_ptr<RemoteConnection> c) : c_(std::move(c)) {}
  void Send(const std::string& name, const std::vector<std::pair<std::string, int64_t>>& params) override {
    // Starts as an object, not null, so an event without parameters sends {}. A name given twice
    // keeps its last value.
    json p = json::object();
    for (const auto& [k, v] : params) p[k] = v;
    // An event "start" with level 3 goes out as
    // {"events":[{"name":"start","params":{"level":3}}]}.
    json body{{"events", json::array({json{{"name", name}, {"params", p}}})}};
    c_->Send(RemoteConnection::Lane::Data, "POST", "/analytics", body.dump(-1, ' ', false, json::error_handler_t::replace),
             {{"Content-Type", "application/json"}}, [](HttpResponse) {});
  }

 private:
  std::shared_ptr<RemoteConnection> c_;
};

}  // namespace

std::shared_ptr<AnalyticsSink> MakeRemoteAnalytics(std::shared_ptr<RemoteConnection> connection) {
  return std::make_shared<RemoteAnalytics>(std::move(connection));
}

std::shared_ptr<AuthService> MakeRemoteAccounts(std::shared_ptr<RemoteConnection> connection) {
  return std::make_shared<RemoteAccounts>(std::move(connection));
}
