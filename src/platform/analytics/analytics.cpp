#include "platform/analytics/analytics.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace {
std::vector<AnalyticsEvent> g_sent;  // main thread only
std::function<void(const AnalyticsEvent&)> g_forward;  // main thread only
size_t g_forwarded = 0;  // events of g_sent handed to g_forward; main thread only

// One writer thread; lines are handed over under the mutex.
struct Writer {
  std::mutex m;
  std::condition_variable cv, idle;
  std::vector<std::pair<std::string, std::string>> queue;  // file, line
  bool busy = false;
  bool started = false;

  void Push(std::string file, std::string line) {
    std::unique_lock<std::mutex> lock(m);
    queue.emplace_back(std::move(file), std::move(line));
    if (!started) {
      started = true;
      std::thread([this] { Run(); }).detach();
    }
    cv.notify_one();
  }
  void Run() {
    std::unique_lock<std::mutex> lock(m);
    while (true) {
      cv.wait(lock, [this] { return !queue.empty(); });
      auto batch = std::move(queue);
      queue.clear();
      busy = true;
      lock.unlock();
      for (auto& [file, line] : batch) {
        std::ofstream out(file, std::ios::app);
        if (out) out << line << '\n';
      }
      lock.lock();
      busy = false;
      idle.notify_all();
    }
  }
  void Flush() {
    std::unique_lock<std::mutex> lock(m);
    idle.wait(lock, [this] { return queue.empty() && !busy; });
  }
};

Writer& TheWriter() {
  static Writer* w = new Writer();  // lives to the end of the process with its thread
  return *w;
}
}  // namespace

void Analytics::LogEvent(const std::string& name, std::vector<std::pair<std::string, int64_t>> params) {
  nlohmann::json j;
  j["event"] = name;
  nlohmann::json p = nlohmann::json::object();
  for (auto& [k, v] : params) p[k] = v;
  j["params"] = p;
  g_sent.push_back({name, std::move(params)});
  if (g_forward) {
    g_forward(g_sent.back());
    g_forwarded = g_sent.size();
  }
  try {
    TheWriter().Push(Paths::Combine(Paths::DataFolder(), "analytics.jsonl"), j.dump());
  } catch (const std::exception& e) {
    Log::Warning(std::string("analytics event not stored: ") + e.what());
  }
}

const std::vector<AnalyticsEvent>& Analytics::sent() { return g_sent; }
void Analytics::ClearSent() {
  g_sent.clear();
  g_forwarded = 0;
}
void Analytics::Flush() { TheWriter().Flush(); }
void Analytics::SetForwarder(std::function<void(const AnalyticsEvent&)> forward) {
  g_forward = std::move(forward);
  if (!g_forward) return;
  // Events from before the backend was there go first, in their order.
  for (; g_forwarded < g_sent.size(); ++g_forwarded) g_forward(g_sent[g_forwarded]);
}
