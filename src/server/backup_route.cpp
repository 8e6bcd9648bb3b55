#include "server/backup_route.h"

#include "platform/core/log.h"
#include "server/name_index.h"
#include "store/backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace server {

namespace {

// The backup is made in a file of its own (TMPDIR), sent from there and never kept.
fs::path ScratchFile(const char* what) {
  static std::atomic<unsigned> counter{0};
  return fs::temp_directory_path() / (std::string("twinpix-") + what + "-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(counter.fetch_add(1)) + ".sqlite");
}

struct Removed {
  fs::path file;
  ~Removed() {
    std::error_code ec;
    fs::remove(file, ec);
  }
};

}  // namespace

Response BackupRoute(const Request& req, const ServerSettings& settings, StorePool& stores) {
  if (req.method == "GET") {
    Removed tmp{ScratchFile("backup-out")};
    try {
      store_backup::BackupStore(settings.String("server.db"), tmp.file.string());
    } catch (const store_backup::BackupError& e) {
      Log::Error(std::string("backup: ") + e.what());
      return Error(503, "unavailable", "the backup could not be made");
    }
    // Sent from the file, so the server holds no copy in memory; the name goes at once.
    Response r;
    r.bodyFile = ::open(tmp.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (r.bodyFile < 0) return Error(503, "unavailable", "the backup could not be read");
    r.contentType = "application/vnd.sqlite3";
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"twinpix-backup.sqlite\"");
    r.headers.emplace_back("Cache-Control", "no-store");
    Log::Info("backup: sent a backup of the store");
    return r;
  }
  if (req.method != "PUT") return Error(405, "bad_request", "/backup takes GET and PUT");
  if (req.bodyTooLarge)
    return Error(413, "too_large", "the backup is larger than limits.backup_body_bytes; restore it with twinpix-db --db");
  Removed tmp{ScratchFile("backup-in")};
  {
    std::ofstream out(tmp.file, std::ios::binary | std::ios::trunc);
    std::error_code ec;
    fs::permissions(tmp.file, fs::perms::owner_read | fs::perms::owner_write, ec);  // hashes of secrets
    out.write(req.body.data(), static_cast<std::streamsize>(req.body.size()));
    if (!out.flush()) return Error(503, "unavailable", "the backup could not be stored for the restore");
  }
  try {
    auto store = stores.Take();
    store_backup::RestoreStore(*store, tmp.file.string());
    // A backup from before the index of names, or one whose index was left behind, holds names
    // without entries.
    name_index::Build(*store);
  } catch (const store_backup::BackupError& e) {
    return Error(400, "bad_backup", e.what());
  }
  Log::Info("backup: the store was replaced by a backup of " + std::to_string(req.body.size()) + " bytes");
  Response r;
  r.body = nlohmann::json{{"restored", true}, {"bytes", req.body.size()}}.dump();
  return r;
}

}  // namespace server
