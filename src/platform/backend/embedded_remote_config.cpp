/*
 * Fetches configuration values from a source and shows them to readers once they are activated.
 * Fetch checks the cache and the throttling window, then stores the source's answer as
 * fetchedValues; Activate copies that to active, the one set the getters read. A caller therefore
 * needs Fetch and then Activate before new values appear. Both run as worker jobs, while the
 * getters and LastFetch answer at once under the state's mutex. The embedded source is a TOML
 * file.
 */
#include "platform/backend/embedded_services.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"

#include <toml++/toml.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>

namespace {


// Values are kept as text, as a remote configuration service hands them out; each getter parses.
Values ReadValues(const std::string& file) {
  // A file that is missing or malformed throws here, so the fetch fails as a whole and no partial
  // set of values gets out.
  toml::table table = toml::parse_file(file);
  Values values;
  for (const auto& [key, node] : table) {
    const std::string name(key.str());
    // value_exact does not convert between types, so 100 stays "100" and is not taken for a
    // floating-point number, and true does not turn into 1.
    if (auto i = node.value_exact<int64_t>()) {
      values[name] = std::to_string(*i);
    } else if (auto d = node.value_exact<double>()) {
      char buf[32];
      // Writes the shortest text that reads back as the same double, whatever the locale: 0.1
      // becomes "0.1". No closing zero is written, so the string is cut at end.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
      values[name] = std::string(buf, ec == std::errc() ? end : buf);
    } else if (auto b = node.value_exact<bool>()) {
      values[name] = *b ? "true" : "false";
    } else if (auto s = node.value_exact<std::string>()) {
      values[name] = *s;
    } else {
      Log::Warning("remote config: " + name + " is neither a number, a bool nor text; left out");
    }
  }
  return values;
}

// Gives UTC and drops the milliseconds: 1500 becomes "1970-01-01T00:00:01Z".
std::string TimeText(int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Fetches go through the window (at most limit in windowMs) and the cache before the source is
// asked; the embedded backend's source is the file, the server's is GET /config.
class FetchingRemoteConfig : public RemoteConfigService {
 public:
  FetchingRemoteConfig(std::shared_ptr<BackendWorker> worker, ConfigSource source, const EmbeddedBackendOptions& options)
      : worker_(std::move(worker)), s_(std::make_shared<State>()) {
    s_->source = std::move(source);
    s_->limit = options.fetchLimit;
    // The option is in seconds and the clock in milliseconds: 60 becomes 60000.
    s_->windowMs = static_cast<int64_t>(options.fetchWindowS * 1000);
    s_->now = options.nowMs ? options.nowMs : [] {
      return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
    };
  }

  BackendDone Fetch(double cacheExpirationS) override {
    BackendDone task;
    {
      std::lock_guard<std::mutex> lock(s_->mutex);
      // Set on the caller's thread, so LastFetch shows a pending fetch as soon as Fetch returns,
      // even while the job is still queued.
      s_->info.status = FetchStatus::Pending;
    }
    worker_->Post([s = s_, cacheExpirationS, task] {
      // Read when the job runs, not when Fetch was called. The cache, the window and the recorded
      // fetch time all use this one reading.
      const int64_t now = s->now();
      {
        std::unique_lock<std::mutex> lock(s->mutex);
        // With an expiration of 60 seconds, values 59999 ms old are still served and values 60000
        // ms old are fetched again. An expiration of 0 goes past the cache even within the same
        // millisecond.
        if (s->fetched && now - s->info.fetchTimeMs < static_cast<int64_t>(cacheExpirationS * 1000)) {
          s->info.status = FetchStatus::Success;
          // Released before the task completes, because a continuation may call LastFetch or a
          // getter, which lock the same mutex.
          lock.unlock();
          return task.Succeed(Done{});
        }
        while (!s->recent.empty() && s->recent.front() <= now - s->windowMs) s->recent.pop_front();
        if (static_cast<int>(s->recent.size()) >= s->limit) {
          s->info.status = FetchStatus::Throttled;
          // The oldest counted fetch decides. With a window of 60000 ms and the oldest at 5000,
          // the end is 65000, the first moment at which the loop above drops it.
          s->info.throttledEndMs = s->recent.front() + s->windowMs;
          std::string message = "remote config: fetch throttled until " + TimeText(s->info.throttledEndMs);
          lock.unlock();
          return task.Fail({BackendErrorKind::Throttled, message});
        }
        // Counted before the source answers, so a fetch that fails uses up a place in the window
        // as well.
        s->recent.push_back(now);
      }
      // Called without the lock, since a source may answer before it returns and the answer locks
      // the mutex again.
      s->source([s, now, task](ConfigAnswer answer) {
        // No values means failure. The values fetched earlier and their fetch time stay as they
        // were.
        if (!answer.values) {
          {
            std::lock_guard<std::mutex> lock(s->mutex);
            if (answer.error.kind == BackendErrorKind::Throttled) {
              s->info.status = FetchStatus::Throttled;
              // The source gives a delay, which becomes a point in time counted from the start of
              // this fetch.
              s->info.throttledEndMs = now + answer.retryAfterMs;
            } else {
              s->info.status = FetchStatus::Failure;
              s->info.error = answer.error.message;
            }
          }
          return task.Fail(answer.error);
        }
        {
          std::lock_guard<std::mutex> lock(s->mutex);
          s->fetchedValues = std::move(*answer.values);
          s->fetched = true;
          s->info.status = FetchStatus::Success;
          s->info.fetchTimeMs = now;
          s->info.error.clear();
        }
        task.Succeed(Done{});
      });
    });
    return task;
  }

  BackendTask<bool> Activate() override {
    BackendTask<bool> task;
    worker_->Post([s = s_, task] {
      bool changed = false;
      {
        std::lock_guard<std::mutex> lock(s->mutex);
        // Copied, not moved, so the next call finds both sets equal and answers false until a
        // fetch brings something different.
        if (s->fetched && s->fetchedValues != s->active) {
          s->active = s->fetchedValues;
          changed = true;
        }
      }
      task.Succeed(changed);
    });
    return task;
  }

  int64_t GetInt64(const std::string& key) const override {
    std::string text = GetString(key);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12abc" and "0.1" both give 0, as do empty text and a value
    // out of range.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
  }

  double GetDouble(const std::string& key) const override {
    std::string text = GetString(key);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Follows the same rule as GetInt64. A whole number in the file can be read through either
    // getter.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0.0;
  }

  std::string GetString(const std::string& key) const override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    auto it = s_->active.find(key);
    return it == s_->active.end() ? "" : it->second;
  }

  FetchInfo LastFetch() const override {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->info;
  }

 private:
  // Shared with queued jobs, which may run after this service is gone.
  struct State {
    // Guards recent, fetched, both value sets and info. The source, limit, window and clock are
    // set in the constructor and not changed later, so jobs read them without it.
    std::mutex mutex;
    ConfigSource source;
    int limit = 0;
    int64_t windowMs = 0;
    std::function<int64_t()> now;
    std::deque<int64_t> recent;  // times of the fetches that read the file, within the window
    // Tells a fetched but empty configuration from none at all, and keeps the cache check from
    // trusting a fetch time that was never set.
    bool fetched = false;
    Values fetchedValues;
    Values active;
    FetchInfo info;
  };

  std::shared_ptr<BackendWorker> worker_;
  std::shared_ptr<State> s_;
};

}  // namespace

const char* ShippedRemoteConfig() {
  // ReadValues parses this text once it is on disk, so it has to stay valid TOML with plain values
  // at the top level.
  return "# Remote configuration of the embedded backend. Edit the values here; the game takes them at\n"
         "# its next fetch. A key that is not listed reads as 0 or as empty text.\n"
         "\n"
         "# Prizes of the weekly leaderboard, in dollars: places 1, 2, 3 and each of 4 to 10.\n"
         "Prize1 = 100\n"
         "Prize2 = 50\n"
         "Prize3 = 25\n"
         "Prize410 = 10\n"
         "\n"
         "# The latest version of the app; a version number below UPDATEINT asks the player to update.\n"
         "UPDATE = \"0.1.0\"\n"
         "UPDATEINT = 0.1\n";
}

std::shared_ptr<RemoteConfigService> MakeFetchingRemoteConfig(std::shared_ptr<BackendWorker> worker, ConfigSource source,
                                                              const EmbeddedBackendOptions& options) {
  return std::make_shared<FetchingRemoteConfig>(std::move(worker), std::move(source), options);
}

std::shared_ptr<RemoteConfigService> MakeEmbeddedRemoteConfig(std::shared_ptr<BackendWorker> worker,
                                                              const std::string& file,
                                                              const EmbeddedBackendOptions& options) {
  // Written just when missing, so an operator's edits survive a restart.
  if (!Paths::FileExists(file)) Paths::WriteAllTextAtomic(file, ShippedRemoteConfig());
  // Read on the completion thread, at each fetch the cache and the window let through.
  ConfigSource source = [file](std::function<void(ConfigAnswer)> answer) {
    ConfigAnswer a;
    try {
      a.values = ReadValues(file);
    } catch (const std::exception& e) {
      // An exception becomes an error answer with values left empty, which is how Fetch recognizes
      // a failure.
      a.error = {BackendErrorKind::Storage, "remote config: cannot read " + file + ": " + e.what()};
    }
    // Outside the try, so an exception from the receiver is not taken for a read error and
    // answered a second time.
    answer(std::move(a));
  };
  return MakeFetchingRemoteConfig(std::move(worker), std::move(source), options);
}
