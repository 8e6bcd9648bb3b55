#pragma once
// A progress bar on stderr: redrawn in place on a terminal, a line per tenth otherwise (logs).
#include <chrono>
#include <string>

namespace levelgen {

class ProgressBar {
 public:
  explicit ProgressBar(std::string label, bool enabled = true);
  void Update(int done, int total);
  void Finish();

 private:
  std::string label_;
  bool enabled_;
  bool tty_;
  int lastTenth_ = -1;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace levelgen
