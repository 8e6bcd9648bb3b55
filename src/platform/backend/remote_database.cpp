// The database on the server: GET, PUT and DELETE of /db/{path}.json; transactions read the value
// with its ETag and write it back with If-Match. When another writer got there first, the
// transaction waits a random while that grows with each loss, reads afresh and runs the update
// again: many devices on one value spread out instead of losing to each other every time.
#include "platform/backend/remote_connection.h"

#include "store/keys.h"
#include "store/push_keys.h"
#include "store/store_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

using json = nlohmann::json;

namespace {

constexpr int kTransactionAttempts = 25;  // as the store's own compare-and-set
// The wait before attempt n + 1 is drawn from [0, min(kBackoffCap, kBackoffBase * 2^(n - 1))]:
// under 5 s in all over the attempts.
constexpr std::chrono::milliseconds kBackoffBase{5};
constexpr std::chrono::milliseconds kBackoffCap{250};
constexpr size_t kMaxAnswerBytes = size_t{64} << 20;

std::string LastKey(const std::string& path) {
  auto keys = store_keys::SplitPath(path);
  return keys.empty() ? "" : keys.back();
}

std::string QueryString(const StoreQuery& q) {
  const std::string order = q.order == StoreQuery::Order::Child ? json(q.child).dump() : "\"$key\"";
  std::string s = "?orderBy=" + UrlEncode(order);
  if (q.limit == StoreQuery::Limit::First) s += "&limitToFirst=" + std::to_string(q.count);
  if (q.limit == StoreQuery::Limit::Last) s += "&limitToLast=" + std::to_string(q.count);
  return s;
}

// A query's answer: [[key, value], ...] in the query's order.
std::optional<std::vector<StoreChild>> OrderedChildren(const json& body) {
  if (body.is_null()) return std::vector<StoreChild>{};
  if (!body.is_array()) return std::nullopt;
  std::vector<StoreChild> out;
  for (const auto& pair : body) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) return std::nullopt;
    out.push_back(StoreChild{pair[0].get<std::string>(), pair[1]});
  }
  return out;
}

template <class T>
BackendTask<T> Refused(const std::string& message) {
  BackendTask<T> task;
  task.Fail(BackendError{BackendErrorKind::InvalidArgument, message});
  return task;
}

class RemoteDatabase : public DatabaseService {
 public:
  explicit RemoteDatabase(std::shared_ptr<RemoteConnection> c) : c_(std::move(c)) {}

  BackendTask<DataSnapshot> Get(const std::string& path, const std::optional<StoreQuery>& query) override {
    std::string target, key;
    try {
      target = RemoteDbTarget(path);
      key = LastKey(path);
    } catch (const StoreError& e) {
      return Refused<DataSnapshot>(e.what());
    }
    if (query) {
      if (query->order == StoreQuery::Order::Child) {
        if (auto problem = store_keys::KeyProblem(query->child)) return Refused<DataSnapshot>(*problem);
      }
      target += QueryString(*query);
    }
    BackendTask<DataSnapshot> task;
    const bool ordered = query.has_value();
    c_->Send(RemoteConnection::Lane::Data, "GET", target, "", {}, [task, key, ordered](HttpResponse r) {
      if (!r.ok()) return task.Fail(RemoteError(r));
      json body = json::parse(r.body, nullptr, false);
      if (body.is_discarded()) return task.Fail({BackendErrorKind::Storage, "the server's answer is not JSON"});
      if (!ordered) return task.Succeed(DataSnapshot(key, std::move(body)));
      auto children = OrderedChildren(body);
      if (!children) return task.Fail({BackendErrorKind::Storage, "the server's query answer is not a list of pairs"});
      task.Succeed(DataSnapshot(key, std::move(*children)));
    }, kMaxAnswerBytes);
    return task;
  }

  BackendDone Set(const std::string& path, json value) override {
    std::string target;
    try {
      target = RemoteDbTarget(path);
    } catch (const StoreError& e) {
      return Refused<Done>(e.what());
    }
    BackendDone task;
    auto done = [task](HttpResponse r) {
      if (!r.ok()) return task.Fail(RemoteError(r));
      task.Succeed(Done{});
    };
    if (value.is_null()) {
      c_->Send(RemoteConnection::Lane::Data, "DELETE", target, "", {}, std::move(done));
    } else {
      c_->Send(RemoteConnection::Lane::Data, "PUT", target, Dump(value), {{"Content-Type", "application/json"}},
               std::move(done));
    }
    return task;
  }

  BackendTask<TransactionOutcome> Transaction(const std::string& path, TransactionFunction update) override {
    auto t = std::make_shared<Txn>();
    try {
      t->target = RemoteDbTarget(path);
      t->key = LastKey(path);
    } catch (const StoreError& e) {
      return Refused<TransactionOutcome>(e.what());
    }
    t->connection = c_;
    t->update = std::move(update);
    auto task = t->task;
    Read(t);
    return task;
  }

  std::string NewPushKey() override { return push_keys::Next(); }

 private:
  struct Txn {
    std::weak_ptr<RemoteConnection> connection;
    std::string target, key;
    TransactionFunction update;
    BackendTask<TransactionOutcome> task;
    int attempts = 0;
    std::minstd_rand random{std::random_device{}()};
  };

  static std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

  // The value with its ETag, then an attempt on it.
  static void Read(std::shared_ptr<Txn> t) {
    auto c = t->connection.lock();
    if (!c) return t->task.Fail({BackendErrorKind::Unavailable, "the backend is closed"});
    c->Send(RemoteConnection::Lane::Data, "GET", t->target, "", {}, [t](HttpResponse r) {
      if (!r.ok()) return t->task.Fail(RemoteError(r));
      json body = json::parse(r.body, nullptr, false);
      if (body.is_discarded()) return t->task.Fail({BackendErrorKind::Storage, "the server's answer is not JSON"});
      Attempt(t, std::move(body), r.Header("ETag"));
    }, kMaxAnswerBytes);
  }

  // Completion thread: another writer got there first. The value the refusal carries is already
  // old once the wait is over, so the next attempt reads it again.
  static void Again(std::shared_ptr<Txn> t) {
    if (t->attempts >= kTransactionAttempts) {
      return t->task.Fail({BackendErrorKind::Storage, "transaction gave up after " +
                                                          std::to_string(kTransactionAttempts) +
                                                          " attempts; other writers kept changing the value"});
    }
    auto c = t->connection.lock();
    if (!c) return t->task.Fail({BackendErrorKind::Unavailable, "the backend is closed"});
    const auto ceiling = std::min(kBackoffCap, kBackoffBase * (int64_t{1} << std::min(t->attempts - 1, 16)));
    std::uniform_int_distribution<int64_t> wait(0, ceiling.count());
    c->After(std::chrono::milliseconds(wait(t->random)), [t] { Read(t); });
  }

  // Completion thread: one run of the update on `current`, then the conditional write.
  static void Attempt(std::shared_ptr<Txn> t, json current, std::string etag) {
    ++t->attempts;
    if (etag.empty()) return t->task.Fail({BackendErrorKind::Storage, "the server's answer carries no ETag"});
    MutableData data(t->key, current);
    TransactionStep step;
    try {
      step = t->update(data);
    } catch (const std::exception& e) {
      return t->task.Fail({BackendErrorKind::InvalidArgument, std::string("transaction update failed: ") + e.what()});
    }
    if (step == TransactionStep::Abort) {
      TransactionOutcome outcome;
      outcome.snapshot = DataSnapshot(t->key, std::move(current));
      return t->task.Succeed(std::move(outcome));
    }
    auto c = t->connection.lock();
    if (!c) return t->task.Fail({BackendErrorKind::Unavailable, "the backend is closed"});
    json value = data.Value();
    c->Send(RemoteConnection::Lane::Data, "PUT", t->target, Dump(value),
            {{"Content-Type", "application/json"}, {"If-Match", etag}}, [t, value](HttpResponse r) {
              if (r.ok()) {
                json stored = json::parse(r.body, nullptr, false);
                TransactionOutcome outcome;
                outcome.committed = true;
                outcome.snapshot = DataSnapshot(t->key, stored.is_discarded() ? value : std::move(stored));
                return t->task.Succeed(std::move(outcome));
              }
              if (r.status == 412 && RemoteErrorKind(r) == "precondition_failed") return Again(t);
              t->task.Fail(RemoteError(r));
            });
  }

  std::shared_ptr<RemoteConnection> c_;
};

}  // namespace

std::shared_ptr<DatabaseService> MakeRemoteDatabase(std::shared_ptr<RemoteConnection> connection) {
  return std::make_shared<RemoteDatabase>(std::move(connection));
}
