#pragma once
// Game log: info, warning and error lines over spdlog. The fixed texts are part of the behaviour,
// so tests read them back through LogCapture.
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
// Quiet the console (tests); capture sinks still receive every line.
void SetConsoleEnabled(bool enabled);
}  // namespace Log

struct LogLine {
  LogLevel level;
  std::string text;
};

// Records every line logged while it lives (from any thread). Several may be alive at once.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // Lines whose text contains the given text.
  int Count(std::string_view text) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  // Exactly this text at this level.
  bool Has(LogLevel level, std::string_view text) const;
  void Clear();

  struct Impl;

 private:
  Impl* impl_;
};
