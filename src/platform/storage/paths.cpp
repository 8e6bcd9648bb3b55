#include "platform/storage/paths.h"

#include "platform/core/log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
std::string g_data_folder;   // empty = default
std::string g_asset_folder;  // empty = default

std::string DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return (fs::path(xdg) / "twinpix").string();
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return (fs::path(home) / ".local" / "share" / "twinpix").string();
  }
  return (fs::temp_directory_path() / "twinpix").string();
}

std::string DefaultAssetFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (fs::is_directory(dir / "assets", ec)) return (dir / "assets").string();
      if (dir == dir.root_path()) break;
    }
  }
  return "assets";
}

std::string Reason(int err) { return std::strerror(err); }

constexpr std::string_view kTempMark = ".tmp-";

// "." + name + ".tmp-" + pid + "-" + counter, as WriteAllBytesAtomic names them; the pid, or 0
// for any other name.
pid_t TemporaryFileOwner(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string::npos || mark < 2) return 0;
  const size_t start = mark + kTempMark.size();
  const size_t dash = name.find('-', start);
  if (dash == std::string::npos || dash == start || dash + 1 >= name.size()) return 0;
  long long pid = 0;
  for (size_t i = start; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
    if (pid > 0x7fffffff) return 0;
  }
  for (size_t i = dash + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return 0;
  return static_cast<pid_t>(pid);
}

bool ProcessRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error(what + " " + path + ": " + Reason(err));
}

bool WriteFully(int fd, const std::uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string Paths::DataFolder() {
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    dir = g_data_folder.empty() ? DefaultDataFolder() : g_data_folder;
  }
  if (!DirectoryExists(dir)) {
    try {
      CreateDirectory(dir);
    } catch (const std::exception& e) {
      Log::Error(std::string("data folder: ") + e.what());
    }
  }
  return dir;
}

void Paths::SetDataFolder(const std::string& dir) {
  std::string absolute;
  if (!dir.empty()) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(dir), ec);
    if (ec) p = fs::path(dir);
    p = p.lexically_normal();
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();  // "d2/" -> ".../d2"
    absolute = p.string();
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_data_folder = absolute;
}

std::string Paths::AssetFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_asset_folder.empty()) g_asset_folder = DefaultAssetFolder();
  return g_asset_folder;
}

void Paths::SetAssetFolder(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_asset_folder = dir;
}

std::string Paths::Join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  return (fs::path(a) / fs::path(b)).string();
}

bool Paths::IsSafeComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool Paths::FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Paths::DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Paths::CreateDirectory(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw std::runtime_error("cannot create folder " + path + ": " + ec.message());
  if (!DirectoryExists(path)) throw std::runtime_error("cannot create folder " + path + ": not a folder");
}

std::vector<std::uint8_t> Paths::ReadAllBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", path, errno);
  std::vector<std::uint8_t> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail("cannot read", path, EISDIR);
  }
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      Fail("cannot read", path, err);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

std::string Paths::ReadAllText(const std::string& path) {
  auto bytes = ReadAllBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void Paths::WriteAllBytesAtomic(const std::string& path, std::span<const std::uint8_t> bytes) {
  WriteWhole(path, bytes, true);
}

void Paths::WriteAllBytesReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  WriteWhole(path, bytes, false);
}

void Paths::WriteWhole(const std::string& path, std::span<const std::uint8_t> bytes, bool durable) {
  static std::atomic<unsigned> counter{0};
  fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Hidden and unique per process and call, so concurrent writers never share a temporary.
  std::string temp = (folder / ("." + target.filename().string() + std::string(kTempMark) + std::to_string(::getpid()) +
                                "-" + std::to_string(counter.fetch_add(1))))
                         .string();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot write", path, errno);
  auto abandon = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    Fail("cannot write", path, err);
  };
  if (!WriteFully(fd, bytes.data(), bytes.size())) abandon(errno);
  if (durable && ::fsync(fd) != 0) abandon(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) abandon(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) abandon(errno);
  if (!durable) return;
  // Make the rename itself durable; a failure here leaves a complete file, so it is not fatal.
  int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

void Paths::WriteAllTextAtomic(const std::string& path, std::string_view text) {
  WriteAllBytesAtomic(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                          text.size()));
}

int Paths::RemoveLeftoverTemporaryFiles(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t owner = TemporaryFileOwner(name);
    if (owner == 0 || ProcessRuns(owner)) continue;
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    if (DeleteFile(it->path().string())) ++removed;
  }
  return removed;
}

bool Paths::DeleteFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  int err = errno;
  if (err != ENOENT) Log::Warning("cannot delete " + path + ": " + Reason(err));
  return false;
}
