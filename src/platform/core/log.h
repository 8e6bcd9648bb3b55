#pragma once
// Game log: info, warning and error lines over spdlog. The fixed texts are part of the behaviour,
// so tests read them back through LogCapture.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };

// How much a destination shows: the lowest level it lets through, from everything to nothing.
enum class LogThreshold { Trace, Debug, Info, Warning, Error, Off };

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
// Quiet the console (tests); capture sinks still receive every line.
void SetConsoleEnabled(bool enabled);
// The console (standard error) shows lines at this threshold and above while it is enabled.
// Everything until set.
void SetConsoleThreshold(LogThreshold threshold);
// "trace", "debug", "info", "warn", "error" or "off"; nullopt for any other name.
std::optional<LogThreshold> ParseThreshold(std::string_view name);

// Also writes the lines at `threshold` and above to the file at `path`, appending. Once it holds
// maxBytes it is renamed aside (game.log to game.1.log, that one to game.2.log...), keeping
// maxFiles files in all. Replaces a file opened before. False, with the reason in `error`, when
// the file cannot be opened; the log goes on without it.
bool OpenFile(const std::string& path, std::size_t maxBytes, std::size_t maxFiles, LogThreshold threshold,
              std::string* error = nullptr);
// Writes out and closes the file, if one is open.
void CloseFile();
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
