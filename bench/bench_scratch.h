#pragma once
// What the picture benches share: milliseconds of a clock span, a scratch folder removed at the
// end (of its bench, or of the program), and the process's resident-size figures from /proc.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace bench_scratch {

inline double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Folders kept until the program ends: a thousand files removed just before a timed run slow the
// file system's creates in it (ext4 steps over recently freed inodes one by one), which would be
// timed as the run's own cost.
struct RemovedAtExit {
  std::vector<std::filesystem::path> dirs;
  ~RemovedAtExit() {
    std::error_code ec;
    for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
  }
};
inline RemovedAtExit& AtExit() {
  static RemovedAtExit folders;
  return folders;
}

struct TempFolder {
  std::filesystem::path dir;
  bool keepUntilExit = false;
  explicit TempFolder(const std::string& prefix, bool untilExit = false) : keepUntilExit(untilExit) {
    static int n = 0;
    dir = std::filesystem::temp_directory_path() /
          (prefix + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    if (keepUntilExit) AtExit().dirs.push_back(dir);
  }
  ~TempFolder() {
    if (keepUntilExit) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A "VmRSS:" / "VmHWM:" line of /proc/self/status, in KiB.
inline long ReadKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

// Restarts the peak resident size from the current one.
inline void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench_scratch
