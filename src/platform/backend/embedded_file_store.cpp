/*
 * Stores, reads and deletes byte objects as plain files, each operation as a job on the worker
 * that answers through its task. A job first has FileName turn the path into a file name, and a
 * refused path fails as InvalidArgument before the disk is touched. Jobs hold copies of the folder
 * and of their arguments, so they do not need the service to be alive. There is no index: what
 * lies in the folder is what exists.
 */
#include "platform/backend/embedded_services.h"
#include "platform/storage/paths.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Each object is one file directly in the folder, named by its whole path with every byte other
// than letters, digits, '-' and '_' written as %XX ('/' too). A name can therefore never leave
// the folder or name a folder, and never starts with '.', as the temporaries of atomic writes do.
std::optional<std::string> FileName(const std::string& path, std::string& problem) {
  // Leading slashes are dropped, so "/a" and "a" name the same object.
  std::string_view p = path;
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  if (p.empty()) {
    problem = "file store: a path must name an object";
    return std::nullopt;
  }
  std::string name;
  size_t start = 0;
  // Running while start equals the size catches a trailing slash: for "a/" the second pass starts
  // at 2, finds an empty key and refuses the path. "a/b.png" gives the keys "a" and "b.png" and
  // ends as "a%2Fb%2Epng".
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string_view::npos) slash = p.size();
    std::string_view key = p.substr(start, slash - start);
    if (key.empty() || key == "." || key == "..") {
      problem = "file store: path \"" + path + "\" holds an empty, \".\" or \"..\" key";
      return std::nullopt;
    }
    // Keys are never empty here, so a name that is not empty means an earlier key came before this
    // one.
    if (!name.empty()) name += "%2F";
    for (char ch : key) {
      // Plain char may be signed. A byte above 0x7F would then be negative, pass for a control
      // character and print as more than two hex digits.
      unsigned char c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7f) {
        problem = "file store: a path may not hold a control character";
        return std::nullopt;
      }
      // '%' is not in this set and becomes %25, so an escape cannot be confused with the same
      // characters in a path, and different keys keep different names.
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
        name += ch;
      } else {
        // Room for '%', two hex digits and the closing zero.
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        name += buf;
      }
    }
    start = slash + 1;
  }
  // The limit counts the escaped name, where one byte can take three: 80 escaped bytes make 240
  // and pass, 81 make 243 and are refused. The message quotes just the start of the path.
  if (name.size() > 240) {
    problem = "file store: path \"" + path.substr(0, 64) + "...\" is too long";
    return std::nullopt;
  }
  return name;
}

class EmbeddedFileStore : public FileStoreService {
 public:
  EmbeddedFileStore(std::shared_ptr<BackendWorker> worker, std::string folder)
      : worker_(std::move(worker)), folder_(std::move(folder)) {
    // Made up front, as Put writes straight into the folder.
    Paths::CreateDirectory(folder_);
  }

  BackendDone Put(const std::string& path, Bytes bytes) override {
    BackendDone task;
    worker_->Post([folder = folder_, path, bytes = std::move(bytes), task] {
      std::string problem;
      auto name = FileName(path, problem);
      if (!name) return task.Fail(BackendError{BackendErrorKind::InvalidArgument, problem});
      try {
        // Replaces an object already stored at this path.
        Paths::WriteAllBytesAtomic(Paths::Combine(folder, *name), bytes);
      } catch (const std::runtime_error& e) {
        return task.Fail(BackendError{BackendErrorKind::Storage, e.what()});
      }
      task.Succeed(Done{});
    });
    return task;
  }

  BackendTask<Bytes> Get(const std::string& path, size_t maxBytes) override {
    BackendTask<Bytes> task;
    worker_->Post([folder = folder_, path, maxBytes, task] {
      std::string problem;
      auto name = FileName(path, problem);
      if (!name) return task.Fail(BackendError{BackendErrorKind::InvalidArgument, problem});
      const std::string file = Paths::Combine(folder, *name);
      auto tooLarge = [&](uintmax_t size) {
        task.Fail(BackendError{BackendErrorKind::ObjectTooLarge, "file store: \"" + path + "\" holds " +
                                                                      std::to_string(size) + " bytes, more than " +
                                                                      std::to_string(maxBytes)});
      };
      auto notFound = [&] {
        task.Fail(BackendError{BackendErrorKind::ObjectNotFound, "file store: no object at \"" + path + "\""});
      };
      std::error_code ec;
      // Asking for the size first refuses an oversized object without loading it. The error_code
      // form reports a missing file as a value and does not throw.
      uintmax_t size = fs::file_size(file, ec);
      if (ec) return ec == std::errc::no_such_file_or_directory ? notFound()
                                                                 : task.Fail(BackendError{BackendErrorKind::Storage,
                                                                                          "file store: " + ec.message()});
      // The limit itself is allowed: with maxBytes 10, an object of 10 bytes is read and one of 11
      // is refused.
      if (size > maxBytes) return tooLarge(size);
      Bytes bytes;
      try {
        bytes = Paths::ReadAllBytes(file);
      } catch (const std::runtime_error& e) {
        // Removed between the two looks: as if it had never been there.
        if (!fs::exists(file, ec)) return notFound();
        return task.Fail(BackendError{BackendErrorKind::Storage, e.what()});
      }
      if (bytes.size() > maxBytes) return tooLarge(bytes.size());  // replaced by a larger one meanwhile
      task.Succeed(std::move(bytes));
    });
    return task;
  }

  BackendDone Delete(const std::string& path) override {
    BackendDone task;
    worker_->Post([folder = folder_, path, task] {
      std::string problem;
      auto name = FileName(path, problem);
      if (!name) return task.Fail(BackendError{BackendErrorKind::InvalidArgument, problem});
      // Deleting an object that is not there is an error for the caller, not a silent success.
      if (!Paths::DeleteFile(Paths::Combine(folder, *name))) {
        return task.Fail(BackendError{BackendErrorKind::ObjectNotFound, "file store: no object at \"" + path + "\""});
      }
      task.Succeed(Done{});
    });
    return task;
  }

 private:
  std::shared_ptr<BackendWorker> worker_;
  std::string folder_;
};

}  // namespace

std::shared_ptr<FileStoreService> MakeEmbeddedFileStore(std::shared_ptr<BackendWorker> worker,
                                                        const std::string& folder) {
  return std::make_shared<EmbeddedFileStore>(std::move(worker), folder);
}
