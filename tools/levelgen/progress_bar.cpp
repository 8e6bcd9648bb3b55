/*
 * Reports progress on stderr, as a bar redrawn in place on a terminal and otherwise as a line
 * whenever another tenth is reached.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace levelgen {

ProgressBar::ProgressBar(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled), tty_(isatty(2) != 0),
      start_(std::chrono::steady_clock::now()) {}

void ProgressBar::Update(int done, int total) {
  if (!enabled_ || total <= 0) return;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (tty_) {
    // done must lie between 0 and total, or the bar lengths go wrong. 7 of 20 fills 10 of 30
    // cells.
    const int width = 30, filled = done * width / total;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %d/%d  %.1f s", label_.c_str(), bar.c_str(), done, total, secs);
    drawn_ = true;
  } else {
    const int tenth = done * 10 / total;
    if (tenth != lastTenth_) {
      lastTenth_ = tenth;
      std::fprintf(stderr, "%s %d/%d (%d%%) %.1f s\n", label_.c_str(), done, total, tenth * 10, secs);
    }
  }
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  // Ends the redrawn line so later output starts on a fresh one.
  if (enabled_ && tty_ && drawn_) std::fprintf(stderr, "\n");
}

}  // namespace levelgen
