#pragma once
// Runs a program of the build tree as a child process, for the benchmarks that time whole runs.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace child_run {

namespace fs = std::filesystem;

// A program beside the bench programs: "apps/twinpix", "bench/bench_empty_window".
inline std::string Program(const std::string& rel) {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / rel).string();
}

inline fs::path Scratch() {
  static fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "twinpix_bench_XXXXXX").string();
    return fs::path(mkdtemp(tmpl.data()) ? tmpl : "");
  }();
  return dir;
}

inline bool HasDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Starts the program; its standard output and error go to the files (or nowhere). Headless runs
// lose the display so nothing can open a window by accident. The child's pid, or -1.
inline pid_t Start(const std::vector<std::string>& args, bool display, const fs::path& out = {},
                   const fs::path& err = {}) {
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    int o = out.empty() ? null : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = err.empty() ? null : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (!display) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

inline bool Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool Run(const std::vector<std::string>& args, bool display, const fs::path& out = {},
                const fs::path& err = {}) {
  return Wait(Start(args, display, out, err));
}

// CPU seconds (user and system, every thread) the process has used so far; -1 when it is gone.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t pos = close + 2;
  while (pos < stat.size()) {
    size_t sp = stat.find(' ', pos);
    if (sp == std::string::npos) sp = stat.size();
    fields.push_back(stat.substr(pos, sp - pos));
    pos = sp + 1;
  }
  // Fields after the name start at "state" (field 3): utime is field 14, stime 15.
  if (fields.size() < 13) return -1;
  return (std::stod(fields[11]) + std::stod(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace child_run
