#pragma once
// Short-lived copies of reads that many requests repeat and few writes change: a device's entries
// that every write of it checks, and the top of a board that every open leaderboard asks for.
//
// One cache per database in a process, shared by every store opened on it there. Each write
// through any of those stores tells the cache (once its transaction is over, also when it failed),
// which drops the copies the write may have changed (or, for a copy above a write made alone
// below it, writes it into the copy): a read through the cache sees every write this process
// made before it. Writes of other processes on the database are seen once a copy is
// older than the reading store's time to keep.
//
// A read that ran while a write happened is not kept when the write may have changed it, so a copy
// never holds a value older than a write already reported to the cache.
#include "store/json_store.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace store_cache {

using Keys = std::vector<std::string>;

class ReadCache {
 public:
  static std::shared_ptr<ReadCache> Shared(const std::string& database);

  // The value at keys: a copy younger than keepFor, else load() (kept when nothing changed it).
  nlohmann::json Get(const Keys& keys, std::chrono::milliseconds keepFor, const std::function<nlohmann::json()>& load);

  // True for the queries kept: the last few children by a child (the top of a board).
  static bool Keeps(const StoreQuery& query);
  std::vector<StoreChild> Query(const Keys& keys, const StoreQuery& query, std::chrono::milliseconds keepFor,
                                const std::function<std::vector<StoreChild>()>& load);

  // A write of *value (null: a removal; no pointer: not known) at keys through one of this
  // process's stores. `made`: it is known to have been made (it failed or found its condition
  // unmet otherwise), so copies of paths above it take it in rather than go.
  void Written(const Keys& keys, const nlohmann::json* value, bool made, uint64_t began);
  // Called as a write at keys starts; its answer goes to Written. A copy above the path takes the
  // write in only when no other write below that copy ran meanwhile (their order in the database
  // is not known here).
  uint64_t Writing(const Keys& keys);

  // Copies kept at most, in count and in the memory they take (an estimate: a record of many
  // small fields takes many times its JSON text); past either the expired ones go, then all.
  // Expired copies also go as later ones are kept, so memory holds only the latest reads.
  static constexpr size_t kMaxValues = 20000;
  static constexpr size_t kMaxQueries = 16;
  static constexpr size_t kMaxBytes = 64u << 20;

  // What the copies take now, by the estimate above.
  size_t Bytes();
  // Writes remembered for the reads running meanwhile; a read outlasting more is not kept.
  static constexpr size_t kMaxLog = 1024;

 private:
  using Clock = std::chrono::steady_clock;
  struct Value {
    nlohmann::json value;
    Clock::time_point until;
    size_t bytes;
  };
  struct Top {
    Keys keys;
    StoreQuery query;
    std::vector<StoreChild> children;
    Clock::time_point until;
    size_t bytes;
  };
  static size_t Footprint(const nlohmann::json& value);
  static size_t Footprint(const Keys& keys);
  // `at`, the value of a path, with value written at `below` under it, as the store writes it:
  // objects made on the way, a removal taking the objects it leaves empty.
  static void Place(nlohmann::json& at, const Keys& below, const nlohmann::json& value);
  // Makes room for a copy of `bytes` taken at `now`, dropping expired copies first. False when
  // it cannot be kept at all. Called with the lock held.
  bool Room(size_t bytes, Clock::time_point now);
  void Sweep(Clock::time_point now);
  void Clear();
  struct Write {
    uint64_t seq;
    Keys keys;
    bool known;
    nlohmann::json value;
  };

  static bool Prefix(const Keys& a, const Keys& b);  // a is b or above it
  // Whether a write of value at keys may change the answer `children` to query at `at`.
  static bool Changes(const Keys& at, const StoreQuery& query, const std::vector<StoreChild>& children,
                      const Keys& keys, const nlohmann::json* value);
  // Whether a write logged after seq may have changed what a read at keys found (with the
  // query's answer, for a query). Called with the lock held.
  bool ChangedSince(uint64_t seq, const std::function<bool(const Write&)>& changes) const;
  // Runs load() outside the lock, as a read that writes may overtake; true (the lock held again)
  // when no write told meanwhile may have changed what it read. Rethrows what load() threw.
  bool Read(std::unique_lock<std::mutex>& lock, const std::function<void()>& load,
            const std::function<bool(const Write&)>& changes);

  std::mutex mu_;
  uint64_t seq_ = 0;        // writes reported so far
  int reading_ = 0;         // reads running now: only then are writes logged
  std::deque<Write> log_;   // the latest writes, while reads run
  uint64_t logFrom_ = 0;    // the log holds every write after this one
  struct Busy {
    int writes = 0;         // running below this path
    uint64_t lastDone = 0;  // the last of them told done
  };
  std::map<Keys, Busy> busy_;  // the paths above every running write
  std::map<Keys, Value> values_;
  std::vector<Top> tops_;
  size_t bytes_ = 0;  // of values_ and tops_
  Clock::time_point sweepAt_{};
};

}  // namespace store_cache
