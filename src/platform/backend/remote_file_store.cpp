// The file store on the server: /files/{path}, raw bytes. The read cap goes with the request
// (?max=N), so an object above it is refused by the server as its own error, not cut short.
#include "platform/backend/remote_connection.h"

#include <optional>

namespace {

// The same key rules as the embedded store, checked before anything is sent.
std::optional<std::string> FilesTarget(const std::string& path, std::string& problem) {
  std::string_view p = path;
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  if (p.empty()) {
    problem = "file store: a path must name an object";
    return std::nullopt;
  }
  std::string target = "/files";
  size_t start = 0;
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string_view::npos) slash = p.size();
    std::string_view key = p.substr(start, slash - start);
    if (key.empty() || key == "." || key == "..") {
      problem = "file store: path \"" + path + "\" holds an empty, \".\" or \"..\" key";
      return std::nullopt;
    }
    for (char ch : key) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7f) {
        problem = "file store: a path may not hold a control character";
        return std::nullopt;
      }
    }
    target += "/" + UrlEncode(key);
    start = slash + 1;
  }
  return target;
}

template <class T>
BackendTask<T> Refused(const std::string& message) {
  BackendTask<T> task;
  task.Fail(BackendError{BackendErrorKind::InvalidArgument, message});
  return task;
}

class RemoteFileStore : public FileStoreService {
 public:
  explicit RemoteFileStore(std::shared_ptr<RemoteConnection> c) : c_(std::move(c)) {}

  BackendDone Put(const std::string& path, Bytes bytes) override {
    std::string problem;
    auto target = FilesTarget(path, problem);
    if (!target) return Refused<Done>(problem);
    BackendDone task;
    c_->Send(RemoteConnection::Lane::Files, "PUT", *target, std::string(bytes.begin(), bytes.end()),
             {{"Content-Type", "application/octet-stream"}}, [task](HttpResponse r) {
               if (!r.ok()) return task.Fail(RemoteError(r));
               task.Succeed(Done{});
             });
    return task;
  }

  BackendTask<Bytes> Get(const std::string& path, size_t maxBytes) override {
    std::string problem;
    auto target = FilesTarget(path, problem);
    if (!target) return Refused<Bytes>(problem);
    BackendTask<Bytes> task;
    c_->Send(RemoteConnection::Lane::Files, "GET", *target + "?max=" + std::to_string(maxBytes), "", {},
             [task, maxBytes](HttpResponse r) {
               if (!r.ok()) {
                 // Cut off by our own bound: the object is larger than asked for.
                 if (r.result == HttpResult::ConnectionError && r.error.rfind("Answer larger than", 0) == 0)
                   return task.Fail({BackendErrorKind::ObjectTooLarge, "file store: the object is larger than " +
                                                                           std::to_string(maxBytes) + " bytes"});
                 return task.Fail(RemoteError(r));
               }
               if (r.body.size() > maxBytes)
                 return task.Fail({BackendErrorKind::ObjectTooLarge,
                                   "file store: the object is larger than " + std::to_string(maxBytes) + " bytes"});
               task.Succeed(Bytes(r.body.begin(), r.body.end()));
             },
             maxBytes < (size_t{1} << 40) ? maxBytes + 1 : 0);
    return task;
  }

  BackendDone Delete(const std::string& path) override {
    std::string problem;
    auto target = FilesTarget(path, problem);
    if (!target) return Refused<Done>(problem);
    BackendDone task;
    c_->Send(RemoteConnection::Lane::Files, "DELETE", *target, "", {}, [task](HttpResponse r) {
      if (!r.ok()) return task.Fail(RemoteError(r));
      task.Succeed(Done{});
    });
    return task;
  }

 private:
  std::shared_ptr<RemoteConnection> c_;
};

}  // namespace

std::shared_ptr<FileStoreService> MakeRemoteFileStore(std::shared_ptr<RemoteConnection> connection) {
  return std::make_shared<RemoteFileStore>(std::move(connection));
}
