#include "platform/backend/embedded_backend.h"

#include <optional>

#include "platform/backend/embedded_services.h"
#include "platform/storage/paths.h"
#include "store/keys.h"
#include "store/push_keys.h"

using json = nlohmann::json;

namespace {

BackendError FromStoreError(const StoreError& e) {
  switch (e.kind()) {
    case StoreError::Kind::BadKey:
    case StoreError::Kind::TooDeep:
    case StoreError::Kind::BadValue: return BackendError{BackendErrorKind::InvalidArgument, e.what()};
    case StoreError::Kind::Storage: break;
  }
  return BackendError{BackendErrorKind::Storage, e.what()};
}

// Runs one store operation for a task: its result succeeds the task, a store error fails it.
// (The task's continuations run outside the try, as they are not the store's to fail.)
template <class T, class Op>
void Complete(const BackendTask<T>& task, Op&& op) {
  std::optional<T> result;
  try {
    result.emplace(op());
  } catch (const StoreError& e) {
    task.Fail(FromStoreError(e));
    return;
  } catch (const std::exception& e) {
    task.Fail(BackendError{BackendErrorKind::Storage, e.what()});
    return;
  }
  task.Succeed(std::move(*result));
}

std::string LastKey(const std::string& path) {
  auto keys = store_keys::SplitPath(path);
  return keys.empty() ? "" : keys.back();
}

class EmbeddedDatabase : public DatabaseService {
 public:
  EmbeddedDatabase(std::shared_ptr<BackendWorker> worker, const std::string& file, bool fullSync)
      : worker_(std::move(worker)), store_(std::make_shared<JsonStore>(file, JsonStore::Options{fullSync})) {}

  BackendTask<DataSnapshot> Get(const std::string& path, const std::optional<StoreQuery>& query) override {
    BackendTask<DataSnapshot> task;
    worker_->Post([store = store_, path, query, task] {
      Complete(task, [&] {
        if (query) return DataSnapshot(LastKey(path), store->Query(path, *query));
        return DataSnapshot(LastKey(path), store->Get(path));
      });
    });
    return task;
  }

  BackendDone Set(const std::string& path, json value) override {
    BackendDone task;
    worker_->Post([store = store_, path, value = std::move(value), task] {
      Complete(task, [&] {
        store->Set(path, value);
        return Done{};
      });
    });
    return task;
  }

  BackendTask<TransactionOutcome> Transaction(const std::string& path, TransactionFunction update) override {
    BackendTask<TransactionOutcome> task;
    worker_->Post([store = store_, path, update = std::move(update), task] {
      Complete(task, [&] {
        const std::string key = LastKey(path);
        auto result = store->Transaction(path, [&](const json& current) -> std::optional<json> {
          MutableData data(key, current);
          if (update(data) == TransactionStep::Abort) return std::nullopt;
          return data.Value();
        });
        TransactionOutcome outcome;
        outcome.committed = result.committed;
        outcome.snapshot = DataSnapshot(key, std::move(result.value));
        return outcome;
      });
    });
    return task;
  }

  std::string NewPushKey() override { return push_keys::Next(); }

 private:
  std::shared_ptr<BackendWorker> worker_;
  std::shared_ptr<JsonStore> store_;
};

}  // namespace

std::shared_ptr<DatabaseService> MakeEmbeddedDatabase(std::shared_ptr<BackendWorker> worker, const std::string& file,
                                                      bool fullSync) {
  return std::make_shared<EmbeddedDatabase>(std::move(worker), file, fullSync);
}

BackendServices OpenEmbeddedBackend(const std::string& dataDir, EmbeddedBackendOptions options) {
  Paths::CreateDirectory(dataDir);
  auto worker = std::make_shared<BackendWorker>();
  const std::string db = Paths::Combine(dataDir, "backend.sqlite");
  BackendServices services;
  try {
    services.database = MakeEmbeddedDatabase(worker, db, options.fullSync);
    services.board = MakeEmbeddedBoard(worker, db, options.fullSync);
  } catch (const StoreError& e) {
    throw std::runtime_error(e.what());
  }
  services.files = MakeEmbeddedFileStore(worker, Paths::Combine(dataDir, "backend_files"));
  services.auth = MakeEmbeddedAccounts(worker, db);
  services.messaging = MakeEmbeddedMessaging(worker, services.database, dataDir);
  services.remoteConfig = MakeEmbeddedRemoteConfig(worker, Paths::Combine(dataDir, "remote_config.toml"), options);
  return services;
}
