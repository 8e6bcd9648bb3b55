#include "platform/core/pending_work.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

struct Registry {
  std::mutex m;
  std::condition_variable idle;
  int waited = 0;  // holds not given up
  std::unordered_set<PendingWork::Hold*> held;
};

// Never destroyed: a worker may still let go of its work while the process exits.
Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

struct PendingWork::Hold {
  std::string what;
  bool released = false;  // both guarded by the registry's mutex
  bool counted = true;

  explicit Hold(std::string w) : what(std::move(w)) {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.m);
    r.held.insert(this);
    ++r.waited;
  }
  ~Hold() { Release(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  void Release() {
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.m);
    if (released) return;
    released = true;
    r.held.erase(this);
    if (counted && --r.waited == 0) r.idle.notify_all();
  }
};

PendingWork::PendingWork(std::string what) : hold_(std::make_shared<Hold>(std::move(what))) {}

void PendingWork::Release() {
  if (hold_) hold_->Release();
}

bool PendingWork::Held() const {
  if (!hold_) return false;
  std::lock_guard<std::mutex> lock(R().m);
  return !hold_->released;
}

bool PendingWork::WaitIdle(double seconds) {
  Registry& r = R();
  std::unique_lock<std::mutex> lock(r.m);
  return r.idle.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return r.waited == 0; });
}

int PendingWork::Count() {
  std::lock_guard<std::mutex> lock(R().m);
  return R().waited;
}

std::string PendingWork::GiveUp() {
  Registry& r = R();
  std::map<std::string, int> byName;
  {
    std::lock_guard<std::mutex> lock(r.m);
    for (Hold* h : r.held) {
      if (!h->counted) continue;
      h->counted = false;
      ++byName[h->what];
    }
    r.waited = 0;
  }
  std::string out;
  for (const auto& [what, n] : byName) {
    if (!out.empty()) out += ", ";
    out += what;
    if (n > 1) out += " x" + std::to_string(n);
  }
  return out;
}

namespace {

struct Gate {
  std::atomic<bool> closed{false};
  std::mutex m;
  uint64_t next = 1;
  std::map<uint64_t, std::function<void()>> listeners;
};

Gate& G() {
  static Gate* g = new Gate;
  return *g;
}

}  // namespace

void FrameGate::Close() { G().closed = true; }

void FrameGate::Open() {
  Gate& g = G();
  g.closed = false;
  std::vector<std::function<void()>> run;
  {
    std::lock_guard<std::mutex> lock(g.m);
    for (const auto& [id, fn] : g.listeners) run.push_back(fn);
  }
  for (auto& fn : run) fn();
}

bool FrameGate::Closed() { return G().closed.load(); }

uint64_t FrameGate::Listen(std::function<void()> onOpen) {
  Gate& g = G();
  std::lock_guard<std::mutex> lock(g.m);
  const uint64_t id = g.next++;
  g.listeners.emplace(id, std::move(onOpen));
  return id;
}

void FrameGate::Unlisten(uint64_t id) {
  Gate& g = G();
  std::lock_guard<std::mutex> lock(g.m);
  g.listeners.erase(id);
}
