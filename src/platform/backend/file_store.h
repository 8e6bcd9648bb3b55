#pragma once
// The file store: bytes by path ("UsersNew/abc"). Reads take a cap; an object missing at the path
// and an object above the cap fail with their own kinds (ObjectNotFound, ObjectTooLarge), apart
// from every other failure.
#include "platform/backend/backend_task.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class FileStoreService {
 public:
  virtual ~FileStoreService() = default;
  // Paths are keys joined by "/": no empty key, no "." or ".." key, no control character.
  virtual BackendDone Put(const std::string& path, Bytes bytes) = 0;
  virtual BackendTask<Bytes> Get(const std::string& path, size_t maxBytes) = 0;
  // Removing nothing fails with ObjectNotFound.
  virtual BackendDone Delete(const std::string& path) = 0;
};

class StorageReference {
 public:
  StorageReference() = default;
  static StorageReference Root(std::shared_ptr<FileStoreService> service);

  StorageReference Child(std::string_view path) const;
  const std::string& FullPath() const { return path_; }  // "UsersNew/abc"; "" for the root
  std::string Name() const;                              // the last key
  bool IsValid() const { return service_ != nullptr; }

  BackendDone PutBytes(Bytes bytes) const;
  BackendTask<Bytes> GetBytes(size_t maxBytes) const;
  BackendDone Delete() const;

 private:
  StorageReference(std::shared_ptr<FileStoreService> service, std::string path)
      : service_(std::move(service)), path_(std::move(path)) {}
  std::shared_ptr<FileStoreService> service_;
  std::string path_;
};
