/*
 * Sends each log line through one spdlog logger to three sinks: the coloured console on stderr,
 * the live captures, and a holder that contains the log file while one is open. Console and file
 * have levels of their own, so silencing the console does not affect what captures receive. A
 * capture enters itself in a shared registry when constructed and leaves it when destroyed. The
 * logger is built on first use and never freed, so logging needs no setup call.
 */
#include "platform/core/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <memory>
#include <mutex>

struct LogCapture::Impl {
  mutable std::mutex mutex;
  std::vector<LogLine> lines;
};

namespace {

// Every live LogCapture, fed by one spdlog sink.
class CaptureRegistry {
 public:
  void Add(LogCapture::Impl* impl) {
    std::lock_guard<std::mutex> lock(mutex_);
    captures_.push_back(impl);
  }
  void Remove(LogCapture::Impl* impl) {
    std::lock_guard<std::mutex> lock(mutex_);
    captures_.erase(std::remove(captures_.begin(), captures_.end(), impl), captures_.end());
  }
  // Holds the registry lock for the whole delivery, so once Remove returns no thread is still
  // writing to that capture and it can be deleted.
  void Deliver(LogLevel level, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto* impl : captures_) {
      // The order is registry first, then capture. Code that holds a capture's lock must not call
      // into the registry, or the two could deadlock.
      std::lock_guard<std::mutex> line_lock(impl->mutex);
      // Copied because the view points into a message that lasts only for this call.
      impl->lines.push_back(LogLine{level, std::string(text)});
    }
  }

 private:
  std::mutex mutex_;
  std::vector<LogCapture::Impl*> captures_;
};

// Never destroyed: captures and log calls may outlive static destruction order.
CaptureRegistry& Registry() {
  static auto* registry = new CaptureRegistry();
  return *registry;
}

LogLevel FromSpdlog(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::warn: return LogLevel::Warning;
    case spdlog::level::err:
    case spdlog::level::critical: return LogLevel::Error;
    // Trace and debug also count as Info, as LogLevel is coarser than spdlog's levels.
    default: return LogLevel::Info;
  }
}

// The base class gets a mutex that does nothing, because the registry does its own locking.
class CaptureSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // The payload is the bare text without time or level, which lets LogCapture::Has compare whole
    // lines.
    Registry().Deliver(FromSpdlog(msg.level), std::string_view(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}
};

spdlog::level::level_enum ToSpdlog(LogThreshold t) {
  switch (t) {
    case LogThreshold::Trace: return spdlog::level::trace;
    case LogThreshold::Debug: return spdlog::level::debug;
    case LogThreshold::Info: return spdlog::level::info;
    case LogThreshold::Warning: return spdlog::level::warn;
    case LogThreshold::Error: return spdlog::level::err;
    case LogThreshold::Off: break;
  }
  // Reached for Off.
  return spdlog::level::off;
}

struct LogState {
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console;
  // Holds the log file once one is open; its own lock lets the file come and go while other
  // threads log.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> file;
  std::shared_ptr<spdlog::logger> logger;
  // Guards the two console settings below, so the level set on the sink matches both.
  std::mutex consoleMutex;
  bool consoleEnabled = true;
  LogThreshold consoleThreshold = LogThreshold::Trace;
};

LogState& State() {
  static auto* state = [] {
    auto* s = new LogState();
    // The colour sink checks for a terminal itself.
    s->console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    s->console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    auto capture = std::make_shared<CaptureSink>();
    s->file = std::make_shared<spdlog::sinks::dist_sink_mt>();
    s->logger = std::make_shared<spdlog::logger>(
        "twinpix", spdlog::sinks_init_list{s->console, capture, s->file});
    // The logger filters before its sinks do, so a Trace or Debug threshold on a sink lets through
    // no more than Info.
    s->logger->set_level(spdlog::level::info);
    // Warnings and errors are flushed at once, while info lines may wait in the file's buffer.
    s->logger->flush_on(spdlog::level::warn);
    return s;
  }();
  return *state;
}

// The caller holds consoleMutex. Disabling wins but keeps the threshold: with Warning set, the
// sink goes to off and returns to warn when enabled again.
void ApplyConsoleLevel(LogState& s) {
  s.console->set_level(s.consoleEnabled ? ToSpdlog(s.consoleThreshold) : spdlog::level::off);
}

void Write(spdlog::level::level_enum level, std::string_view text) {
  // The string_view overload logs the text as it is, never as a format string.
  State().logger->log(level, spdlog::string_view_t(text.data(), text.size()));
}

}  // namespace

namespace Log {
void Info(std::string_view text) { Write(spdlog::level::info, text); }
void Warning(std::string_view text) { Write(spdlog::level::warn, text); }
void Error(std::string_view text) { Write(spdlog::level::err, text); }
void SetConsoleEnabled(bool enabled) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.consoleMutex);
  s.consoleEnabled = enabled;
  ApplyConsoleLevel(s);
}

void SetConsoleThreshold(LogThreshold threshold) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.consoleMutex);
  s.consoleThreshold = threshold;
  ApplyConsoleLevel(s);
}

// Matches the exact lower-case name, so "Warn" and "warning" both give nullopt.
std::optional<LogThreshold> ParseThreshold(std::string_view name) {
  static constexpr std::pair<std::string_view, LogThreshold> kNames[] = {
      {"trace", LogThreshold::Trace}, {"debug", LogThreshold::Debug}, {"info", LogThreshold::Info},
      {"warn", LogThreshold::Warning}, {"error", LogThreshold::Error}, {"off", LogThreshold::Off},
  };
  for (const auto& [n, t] : kNames)
    if (n == name) return t;
  return std::nullopt;
}

// Opens the new file before touching the current one, so on failure the old file stays in use and
// the reason goes to error if that is not null.
bool OpenFile(const std::string& path, std::size_t maxBytes, std::size_t maxFiles, LogThreshold threshold,
              std::string* error) {
  std::shared_ptr<spdlog::sinks::sink> sink;
  try {
    // spdlog counts the files renamed aside, not the one being written.
    sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, maxBytes, maxFiles > 1 ? maxFiles - 1 : 0);
  } catch (const spdlog::spdlog_ex& e) {
    if (error) *error = e.what();
    return false;
  }
  // Pattern and level are set before the sink is shared, so no line reaches it half configured.
  sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
  sink->set_level(ToSpdlog(threshold));
  // Replaces the whole list, so at most one log file is attached at a time.
  State().file->set_sinks({sink});
  return true;
}

// With no file open the list is empty and both calls have nothing to do.
void CloseFile() {
  LogState& s = State();
  s.file->flush();
  s.file->set_sinks({});
}
}  // namespace Log

LogCapture::LogCapture() : impl_(new Impl()) { Registry().Add(impl_); }

LogCapture::~LogCapture() {
  // Must come before the delete, since the registry holds a plain pointer.
  Registry().Remove(impl_);
  delete impl_;
}

// Returns a copy, so the caller can walk it while other threads go on logging.
std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->lines;
}

// Counts lines that contain the text, each once however often it occurs there. An empty text
// matches every line.
int LogCapture::Count(std::string_view text) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<int>(std::count_if(impl_->lines.begin(), impl_->lines.end(), [&](const LogLine& l) {
    return l.text.find(text) != std::string::npos;
  }));
}

// Needs the whole line and its level to match, unlike Count, which looks for a part.
bool LogCapture::Has(LogLevel level, std::string_view text) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return std::any_of(impl_->lines.begin(), impl_->lines.end(),
                     [&](const LogLine& l) { return l.level == level && l.text == text; });
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->lines.clear();
}
