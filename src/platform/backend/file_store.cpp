/*
 * Builds object paths key by key and passes reads, writes and deletes to the shared service under
 * the full path. A reference without a service answers with a task that has already failed, so
 * callers handle that case like any other failure.
 */
#include "platform/backend/file_store.h"

namespace {

template <class T>
BackendTask<T> Unavailable() {
  BackendTask<T> task;
  task.Fail(BackendError{BackendErrorKind::Unavailable, "storage reference without a file store"});
  return task;
}

}  // namespace

StorageReference StorageReference::Root(std::shared_ptr<FileStoreService> service) {
  return StorageReference(std::move(service), "");
}

StorageReference StorageReference::Child(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Under the root the path stands alone, so it gets no leading "/":
  // Child("UsersNew").Child("/abc") gives "UsersNew/abc".
  return StorageReference(service_, path_.empty() ? std::string(path) : path_ + "/" + std::string(path));
}

std::string StorageReference::Name() const {
  size_t slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

BackendDone StorageReference::PutBytes(Bytes bytes) const {
  if (!service_) return Unavailable<Done>();
  return service_->Put(path_, std::move(bytes));
}

BackendTask<Bytes> StorageReference::GetBytes(size_t maxBytes) const {
  if (!service_) return Unavailable<Bytes>();
  return service_->Get(path_, maxBytes);
}

BackendDone StorageReference::Delete() const {
  if (!service_) return Unavailable<Done>();
  return service_->Delete(path_);
}
