#pragma once
// What the picture benches share: milliseconds of a clock span, a scratch folder removed at the
// end, and the process's resident-size figures from /proc.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace bench_scratch {

inline double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct TempFolder {
  std::filesystem::path dir;
  explicit TempFolder(const std::string& prefix) {
    static int n = 0;
    dir = std::filesystem::temp_directory_path() /
          (prefix + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir);
  }
  ~TempFolder() {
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
