#pragma once
// Group commit: the writes of concurrent callers made in one transaction with one sync.
//
// The first caller to find no batch running leads: it takes every write queued so far, runs each
// in a savepoint of its own (a write that fails or finds its condition unmet rolls back alone and
// keeps its own answer), commits once and wakes the others. No call returns before the commit
// that holds its write, so a write reported done is as durable as a transaction of its own.
// Writes that come while a batch commits form the next one, whose first writer the leader wakes
// to lead it; after a batch of several the next leader waits a fraction of a millisecond for it
// to fill, a lone writer never waits. Each writer is woken once, when its batch is committed (or
// to lead): a wake-up of every waiter per batch costs more than the batch's own work.
//
// Conn is the connection a leader runs the batch on: the group's own when it was given a way to
// open one (its pages stay cached between batches, where each caller's connection has seen other
// connections' commits since), else the leader's. Steps has static Begin, Savepoint, Release,
// RollbackTo, Commit, Rollback (quiet) on it, and Retry(exception_ptr): true for a failure after
// which the whole batch runs again (nothing of it was committed). Where a savepoint costs a round
// trip, Steps::kSavepoints is false: a write that fails then rolls back the whole transaction, and
// the batch runs again without it.
#include "store/store_error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace store_group {

template <class Conn, class Steps>
class WriteGroup {
 public:
  using Op = std::function<void(Conn&)>;
  using Opener = std::function<std::unique_ptr<Conn>()>;

  explicit WriteGroup(std::chrono::microseconds wait, size_t maxBatch = 256, Opener open = nullptr)
      : wait_(wait), maxBatch_(maxBatch), open_(std::move(open)) {}

  // Runs op inside the next batch, on the leader's connection (this caller's own, `mine`, when it
  // leads and the group has none of its own). Returns once that batch is committed; throws what
  // op threw, or the commit's failure.
  void Run(Conn& mine, const Op& op) {
    Pending p{&op, nullptr, std::make_shared<std::atomic<int>>(kWaiting)};
    std::unique_lock lock(mu_);
    queue_.push_back(&p);
    if (waitingForMore_ && queue_.size() >= lastBatch_) arrived_.notify_one();
    bool lead = !leading_;
    if (lead) leading_ = true;
    for (;;) {
      if (lead) {
        Lead(mine, lock);
      } else {
        lock.unlock();
        p.state->wait(kWaiting);
        // Told it is done: nothing else touches this writer's entry now.
        if (p.state->load() == kDone) break;
        lock.lock();
      }
      const int state = p.state->load();
      if (state == kDone) break;
      lead = state == kLead;
      p.state->store(kWaiting);
    }
    if (p.error) std::rethrow_exception(p.error);
  }

  // Groups are shared by the stores one process opens on one database, so that writes made
  // through different connections still commit together. `open` (may be empty) opens the
  // group's own connection, once, when a batch first needs it.
  static std::shared_ptr<WriteGroup> Shared(const std::string& database, std::chrono::microseconds wait,
                                            Opener open = nullptr) {
    static std::mutex mu;
    static std::map<std::string, std::weak_ptr<WriteGroup>> groups;
    std::lock_guard lock(mu);
    auto& slot = groups[database];
    auto group = slot.lock();
    if (!group) {
      group = std::make_shared<WriteGroup>(wait, 256, std::move(open));
      slot = group;
    }
    return group;
  }

 private:
  static constexpr int kWaiting = 0, kDone = 1, kLead = 2;
  struct Pending {
    const Op* op;
    std::exception_ptr error;
    // Its own allocation, so the leader may still wake it after the writer has seen the state
    // change and gone.
    std::shared_ptr<std::atomic<int>> state;
  };

  // Called with the lock held, leading_ set for this caller.
  void Lead(Conn& mine, std::unique_lock<std::mutex>& lock) {
    if (lastBatch_ > 1 && queue_.size() < lastBatch_ && wait_.count() > 0) {
      waitingForMore_ = true;
      arrived_.wait_for(lock, wait_, [&] { return queue_.size() >= lastBatch_; });
      waitingForMore_ = false;
    }
    std::vector<Pending*> batch;
    while (!queue_.empty() && batch.size() < maxBatch_) {
      batch.push_back(queue_.front());
      queue_.pop_front();
    }
    lastBatch_ = batch.size();
    lock.unlock();
    RunBatch(Connection(mine), batch);
    lock.lock();
    // The first writer left waiting leads the next batch; nobody leads when none is left. They
    // are told outside the lock, so a writer woken does not queue on it.
    Pending* next = queue_.empty() ? nullptr : queue_.front();
    leading_ = next != nullptr;
    std::vector<std::shared_ptr<std::atomic<int>>> done;
    done.reserve(batch.size());
    for (auto* p : batch) done.push_back(p->state);
    auto leads = next ? next->state : nullptr;
    lock.unlock();
    for (auto& state : done) {
      state->store(kDone);
      state->notify_one();
    }
    if (leads) {
      leads->store(kLead);
      leads->notify_one();
    }
    lock.lock();
  }

  // Only a leader calls it, one at a time.
  Conn& Connection(Conn& mine) {
    if (!own_ && open_ && !openFailed_) {
      try {
        own_ = open_();
      } catch (...) {
        openFailed_ = true;  // the callers' connections still serve
      }
    }
    return own_ ? *own_ : mine;
  }

  static void RunBatch(Conn& c, std::vector<Pending*> batch) {
    constexpr int kAttempts = 20;
    for (int attempt = 0;; ++attempt) {
      Pending* running = nullptr;
      try {
        Steps::Begin(c);
        for (auto* p : batch) {
          p->error = nullptr;
          if (batch.size() == 1 || !Steps::kSavepoints) {
            running = p;
            (*p->op)(c);  // its failure rolls back the transaction below
            running = nullptr;
            continue;
          }
          Steps::Savepoint(c);
          try {
            (*p->op)(c);
          } catch (...) {
            auto e = std::current_exception();
            if (Steps::Retry(e)) throw;
            p->error = e;
            Steps::RollbackTo(c);
          }
          Steps::Release(c);
        }
        Steps::Commit(c);
        return;
      } catch (...) {
        auto e = std::current_exception();
        Steps::Rollback(c);
        if (Steps::Retry(e) && attempt + 1 < kAttempts) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt));
          continue;
        }
        if (running && batch.size() > 1) {
          // One write failed: it keeps its failure, the others run again without it.
          running->error = e;
          std::erase(batch, running);
          --attempt;
          continue;
        }
        // Nothing of the batch was committed: every write in it failed.
        for (auto* p : batch) p->error = OwnCopy(e);
        return;
      }
    }
  }

  // A failure of each writer's own: one exception object rethrown in several threads would be
  // read in one while another frees it.
  static std::exception_ptr OwnCopy(const std::exception_ptr& e) {
    try {
      std::rethrow_exception(e);
    } catch (const StoreError& s) {
      return std::make_exception_ptr(StoreError(s.kind(), s.what()));
    } catch (const std::exception& x) {
      return std::make_exception_ptr(std::runtime_error(x.what()));
    } catch (...) {
      return std::make_exception_ptr(std::runtime_error("the batch of writes failed"));
    }
  }

  const std::chrono::microseconds wait_;
  const size_t maxBatch_;
  const Opener open_;
  std::unique_ptr<Conn> own_;  // the leaders' connection, when open_ gave one
  bool openFailed_ = false;
  std::mutex mu_;
  std::condition_variable arrived_;
  std::deque<Pending*> queue_;
  bool leading_ = false;
  bool waitingForMore_ = false;
  size_t lastBatch_ = 0;
};

}  // namespace store_group
