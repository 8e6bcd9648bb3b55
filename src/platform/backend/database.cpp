#include "platform/backend/database.h"

#include "store/keys.h"

#include <algorithm>

using json = nlohmann::json;

namespace {

template <class T>
BackendTask<T> Unavailable() {
  BackendTask<T> task;
  task.Fail(BackendError{BackendErrorKind::Unavailable, "database reference without a database"});
  return task;
}

}  // namespace

DataSnapshot::DataSnapshot(std::string key, json value) : key_(std::move(key)), value_(std::move(value)) {}

DataSnapshot::DataSnapshot(std::string key, std::vector<StoreChild> orderedChildren) : key_(std::move(key)) {
  for (auto& c : orderedChildren) {
    order_.push_back(c.key);
    value_[c.key] = std::move(c.value);
  }
}

std::string DataSnapshot::GetRawJsonValue() const {
  if (!Exists()) return "";
  return value_.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::vector<DataSnapshot> DataSnapshot::Children() const {
  std::vector<DataSnapshot> out;
  if (!value_.is_object()) return out;
  std::vector<std::string> keys = order_;
  if (keys.empty()) {
    for (const auto& [k, v] : value_.items()) keys.push_back(k);
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return store_keys::KeyLess(a, b); });
  }
  for (const auto& k : keys) out.emplace_back(k, value_.at(k));
  return out;
}

size_t DataSnapshot::ChildrenCount() const { return value_.is_object() ? value_.size() : 0; }

DataSnapshot DataSnapshot::Child(std::string_view path) const {
  std::vector<std::string> keys;
  try {
    keys = store_keys::SplitPath(path);
  } catch (const StoreError&) {
    return DataSnapshot();
  }
  const json* at = &value_;
  for (const auto& k : keys) {
    if (!at->is_object()) return DataSnapshot(keys.back(), json());
    auto it = at->find(k);
    if (it == at->end()) return DataSnapshot(keys.back(), json());
    at = &*it;
  }
  return DataSnapshot(keys.empty() ? key_ : keys.back(), *at);
}

BackendTask<DataSnapshot> DatabaseQuery::GetValue() const {
  if (!service_) return Unavailable<DataSnapshot>();
  return service_->Get(path_, query_);
}

DatabaseQuery DatabaseQuery::OrderByChild(std::string key) const {
  return With([&](StoreQuery& s) {
    s.order = StoreQuery::Order::Child;
    s.child = std::move(key);
  });
}

DatabaseQuery DatabaseQuery::OrderByKey() const {
  return With([](StoreQuery& s) {
    s.order = StoreQuery::Order::Key;
    s.child.clear();
  });
}

DatabaseQuery DatabaseQuery::LimitToFirst(size_t count) const {
  return With([count](StoreQuery& s) {
    s.limit = StoreQuery::Limit::First;
    s.count = count;
  });
}

DatabaseQuery DatabaseQuery::LimitToLast(size_t count) const {
  return With([count](StoreQuery& s) {
    s.limit = StoreQuery::Limit::Last;
    s.count = count;
  });
}

DatabaseReference DatabaseReference::Root(std::shared_ptr<DatabaseService> service) {
  return DatabaseReference(std::move(service), "/");
}

DatabaseReference DatabaseReference::Child(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string joined = path_;
  if (joined != "/") joined += '/';
  joined += path;
  return DatabaseReference(service_, joined);
}

std::string DatabaseReference::Key() const {
  size_t slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

BackendDone DatabaseReference::SetValue(json value) const {
  if (!service_) return Unavailable<Done>();
  return service_->Set(path_, std::move(value));
}

BackendDone DatabaseReference::SetRawJsonValue(std::string_view text) const {
  if (!service_) return Unavailable<Done>();
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    BackendDone task;
    task.Fail(BackendError{BackendErrorKind::InvalidArgument, "not JSON text"});
    return task;
  }
  return service_->Set(path_, std::move(value));
}

BackendDone DatabaseReference::RemoveValue() const { return SetValue(json()); }

DatabaseReference DatabaseReference::Push() const {
  if (!service_) return *this;
  return Child(service_->NewPushKey());
}

BackendTask<TransactionOutcome> DatabaseReference::RunTransaction(TransactionFunction update) const {
  if (!service_) return Unavailable<TransactionOutcome>();
  return service_->Transaction(path_, std::move(update));
}
