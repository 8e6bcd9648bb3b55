#include "server/server_store.h"

#include <stdexcept>
#include <string>

std::unique_ptr<JsonStore> OpenServerStore(std::string_view url, int readCacheMs) {
  JsonStore::Options options;
  options.readCacheMs = readCacheMs;
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    // The API leases each store to one request at a time, so one connection per store is enough.
    // Writes are not grouped here: PostgreSQL already shares a flush of its log between the
    // commits of concurrent connections, and a batch on one connection runs its writes one after
    // another where the connections would run them side by side (measured slower).
    options.connections = 1;
    return JsonStore::Open(url, options);
  }
  std::string file(url);
  if (url.rfind("sqlite:", 0) == 0) {
    file = std::string(url.substr(7));
  } else if (url.find("://") != std::string_view::npos) {
    throw std::invalid_argument("this build of the server cannot open \"" + std::string(url.substr(0, url.find(':'))) +
                                "\" stores; use sqlite:FILE or postgresql://...");
  }
  if (file.empty()) throw std::invalid_argument("the store address names no file (sqlite:FILE)");
  // Requests write at once from many threads: their writes commit in groups, one sync for many.
  options.groupCommit = true;
  options.mmapBytes = 0;
  return std::make_unique<JsonStore>(file, options);
}
