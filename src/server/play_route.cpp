#include "server/play_route.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace server {

namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A plain file name: letters, digits, '-', '_' and '.', not starting with a dot. Anything else
// (a slash, an escape, "..") names nothing here, so no request reaches outside the folder.
bool IsPageName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool TakesGzip(const Request& req) {
  auto it = req.headers.find("accept-encoding");
  return it != req.headers.end() && it->second.find("gzip") != std::string::npos;
}

}  // namespace

std::string PageContentType(const std::string& name) {
  if (EndsWith(name, ".html")) return "text/html; charset=utf-8";
  if (EndsWith(name, ".js")) return "text/javascript; charset=utf-8";
  if (EndsWith(name, ".wasm")) return "application/wasm";
  if (EndsWith(name, ".json")) return "application/json";
  if (EndsWith(name, ".css")) return "text/css; charset=utf-8";
  if (EndsWith(name, ".png")) return "image/png";
  if (EndsWith(name, ".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

Response PlayRoute(const Request& req, const std::string& path, const std::string& dir) {
  if (dir.empty()) return Error(404, "not_found", "this server has no game page");
  if (req.method != "GET" && req.method != "HEAD") return Error(405, "method_not_allowed", "the page is read only");
  // The page's own addresses are relative to the folder: "/play" goes on to "/play/".
  if (path == "/play") {
    Response r;
    r.status = 301;
    r.contentType = "text/plain";
    r.headers = {{"Location", "/play/"}};
    return r;
  }
  std::string name = path.substr(std::string_view("/play/").size());
  if (name.empty()) name = "index.html";
  if (!IsPageName(name)) return Error(404, "not_found", "no such file");

  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::canonical(dir, ec);
  if (ec) return Error(404, "not_found", "no such file");
  std::string file = (root / name).string();
  bool gzip = false;
  if (TakesGzip(req) && fs::is_regular_file(file + ".gz", ec)) {
    file += ".gz";
    gzip = true;
  }
  // A link in the folder must not lead out of it.
  const fs::path real = fs::canonical(file, ec);
  if (ec || real.parent_path() != root) return Error(404, "not_found", "no such file");
  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error(404, "not_found", "no such file");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Error(404, "not_found", "no such file");
  }
  Response r;
  r.contentType = PageContentType(name);
  // The page runs threads on shared memory, which browsers allow only to an isolated page.
  r.headers = {{"Cross-Origin-Opener-Policy", "same-origin"},
               {"Cross-Origin-Embedder-Policy", "require-corp"},
               {"Cross-Origin-Resource-Policy", "same-origin"},
               {"X-Content-Type-Options", "nosniff"},
               {"Cache-Control", "no-cache"},
               {"Vary", "Accept-Encoding"}};
  const std::string etag = "\"" + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtime) + (gzip ? "-gz" : "") + "\"";
  r.headers.emplace_back("ETag", etag);
  if (gzip) r.headers.emplace_back("Content-Encoding", "gzip");
  if (auto it = req.headers.find("if-none-match"); it != req.headers.end() && it->second == etag) {
    ::close(fd);
    r.status = 304;
    return r;
  }
  r.bodyFile = fd;
  return r;
}

}  // namespace server
