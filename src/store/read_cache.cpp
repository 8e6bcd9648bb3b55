/*
 * Keeps copies of single values and of top-of-list query answers in memory, and drops or updates
 * them as writes are reported. One mutex guards the copies, the byte count, the write log and the
 * table of running writes; it is released only while a load runs. A read notes the write sequence
 * number, loads, then checks the writes logged since, and keeps its result only if none of them
 * may have changed it. A write calls Writing before it starts and Written after it ends, passing
 * back the number it was given.
 */
#include "store/read_cache.h"

#include <algorithm>
#include <exception>

namespace store_cache {

using nlohmann::json;

// The map holds weak pointers, so a cache lives as long as some store holds it, and the next
// caller after that gets a fresh, empty one.
std::shared_ptr<ReadCache> ReadCache::Shared(const std::string& database) {
  static std::mutex mu;
  static std::map<std::string, std::weak_ptr<ReadCache>> caches;
  std::lock_guard lock(mu);
  auto& slot = caches[database];
  auto cache = slot.lock();
  if (!cache) {
    cache = std::make_shared<ReadCache>();
    slot = cache;
  }
  return cache;
}

// The size test comes first because std::equal reads as many elements of b as a has. Equal paths
// count as prefixes, and the empty path is a prefix of every path.
bool ReadCache::Prefix(const Keys& a, const Keys& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

size_t ReadCache::Footprint(const json& value) {
  // A node of the tree and its key in a map; a text's own buffer.
  size_t n = sizeof(json);
  if (value.is_object()) {
    for (const auto& [k, v] : value.items()) n += 64 + k.size() + Footprint(v);
  } else if (value.is_array()) {
    for (const auto& v : value) n += Footprint(v);
  } else if (value.is_string()) {
    n += 32 + value.get_ref<const std::string&>().size();
  }
  return n;
}

size_t ReadCache::Footprint(const Keys& keys) {
  size_t n = 64;
  for (const auto& k : keys) n += 32 + k.size();
  return n;
}

size_t ReadCache::Bytes() {
  std::lock_guard lock(mu_);
  return bytes_;
}

// Expects the lock to be held. A copy whose time is exactly now is already expired, matching the
// test that Get and Query make.
void ReadCache::Sweep(Clock::time_point now) {
  for (auto it = values_.begin(); it != values_.end();) {
    if (now < it->second.until) {
      ++it;
    } else {
      bytes_ -= it->second.bytes;
      it = values_.erase(it);
    }
  }
  std::erase_if(tops_, [&](const Top& t) {
    if (now < t.until) return false;
    bytes_ -= t.bytes;
    return true;
  });
}

// Leaves the sequence number, the log and the running writes alone: reads and writes still under
// way depend on them.
void ReadCache::Clear() {
  values_.clear();
  tops_.clear();
  bytes_ = 0;
}

bool ReadCache::Room(size_t bytes, Clock::time_point now) {
  // With a limit of 64 MiB, a copy estimated above 16 MiB is refused before anything else is
  // dropped for it.
  if (bytes > kMaxBytes / 4) return false;
  if (!(now < sweepAt_)) {
    Sweep(now);
    // Once a second: copies past their time are held at most a second longer.
    sweepAt_ = now + std::chrono::seconds(1);
  }
  if (values_.size() >= kMaxValues || bytes_ + bytes > kMaxBytes) Sweep(now);
  if (values_.size() >= kMaxValues || bytes_ + bytes > kMaxBytes) Clear();
  return true;
}

// A count of at least 1 matters to Changes: once the answer is known to be full, it has a first
// child to compare with.
bool ReadCache::Keeps(const StoreQuery& query) {
  return query.order == StoreQuery::Order::Child && query.limit == StoreQuery::Limit::Last && query.count > 0 &&
         query.count <= 100;
}

bool ReadCache::Changes(const Keys& at, const StoreQuery& query, const std::vector<StoreChild>& children,
                        const Keys& keys, const json* written) {
  if (Prefix(keys, at)) return true;
  if (!Prefix(at, keys)) return false;
  if (!written) return true;
  const json& value = *written;
  // A write below one of the children: it changes the answer when that child is in it, or when
  // it can move that child in.
  const std::string& key = keys[at.size()];
  // The index is in range: the two prefix tests above leave only paths strictly longer than the
  // query's.
  for (const auto& c : children)
    if (c.key == key) return true;
  // An answer shorter than its limit has room, so even a low-valued child could enter it.
  if (children.size() < query.count) return true;
  json ordering;  // the child's ordering value after the write; null for none
  if (keys.size() == at.size() + 1) {
    if (value.is_object() && value.contains(query.child)) ordering = value[query.child];
  } else if (keys[at.size() + 1] != query.child) {
    return false;
  } else if (keys.size() == at.size() + 2) {
    ordering = value;
  } else {
    return true;  // an object now: above every number
  }
  // Below the lowest child shown, ties included (ties go by key), it stays out.
  const json& lowest = children.front().value;
  const json floor = lowest.is_object() && lowest.contains(query.child) ? lowest[query.child] : json();
  if (!floor.is_number()) return true;
  if (ordering.is_null() || ordering.is_boolean()) return false;
  // With a lowest shown value of 50, a write of 40 leaves the answer alone, while 50, 60 or a
  // string counts as a change.
  return !(ordering.is_number() && ordering < floor);
}

bool ReadCache::Read(std::unique_lock<std::mutex>& lock, const std::function<void()>& load,
                     const std::function<bool(const Write&)>& changes) {
  const uint64_t seq = seq_;
  // Raised before the lock is released, so that every write reported during the load is logged.
  ++reading_;
  lock.unlock();
  std::exception_ptr failed;
  try {
    load();
  } catch (...) {
    failed = std::current_exception();
  }
  // A failed load also comes through here, so the reader count goes down before the exception
  // leaves.
  lock.lock();
  const bool changed = failed || ChangedSince(seq, changes);
  if (--reading_ == 0) {
    log_.clear();
    logFrom_ = seq_;
  }
  if (failed) std::rethrow_exception(failed);
  return !changed;
}

bool ReadCache::ChangedSince(uint64_t seq, const std::function<bool(const Write&)>& changes) const {
  // If write 7 was the last one dropped from the log, a read begun at 7 can still be judged, but
  // one begun at 6 cannot and counts as changed.
  if (logFrom_ > seq) return true;  // some of those writes are no longer known
  for (const auto& w : log_)
    if (w.seq > seq && changes(w)) return true;
  return false;
}

json ReadCache::Get(const Keys& keys, std::chrono::milliseconds keepFor, const std::function<json()>& load) {
  // Taken before the load, so a copy's age counts from the start of the read and a slow load
  // shortens its life.
  const auto now = Clock::now();
  std::unique_lock lock(mu_);
  auto it = values_.find(keys);
  if (it != values_.end() && now < it->second.until) return it->second.value;
  json value;
  const bool keep = Read(lock, [&] { value = load(); },
                         [&](const Write& w) { return Prefix(w.keys, keys) || Prefix(keys, w.keys); });
  if (keep) {
    const size_t bytes = Footprint(keys) + Footprint(value);
    // An expired copy, or one stored by another reader during the load, may still be here; its
    // bytes come off before the new ones are added.
    if (auto it = values_.find(keys); it != values_.end()) {
      bytes_ -= it->second.bytes;
      values_.erase(it);
    }
    if (Room(bytes, now)) {
      values_[keys] = Value{value, now + keepFor, bytes};
      bytes_ += bytes;
    }
  }
  return value;
}

std::vector<StoreChild> ReadCache::Query(const Keys& keys, const StoreQuery& query, std::chrono::milliseconds keepFor,
                                         const std::function<std::vector<StoreChild>()>& load) {
  const auto now = Clock::now();
  // Order and limit are not compared, so callers should pass only queries that Keeps accepts.
  auto same = [&](const Top& t) {
    return t.keys == keys && t.query.child == query.child && t.query.count == query.count;
  };
  std::unique_lock lock(mu_);
  for (const auto& t : tops_)
    if (same(t) && now < t.until) return t.children;
  std::vector<StoreChild> children;
  const bool keep = Read(lock, [&] { children = load(); }, [&](const Write& w) {
    return Changes(keys, query, children, w.keys, w.known ? &w.value : nullptr);
  });
  if (keep) {
    size_t bytes = Footprint(keys);
    for (const auto& c : children) bytes += 64 + c.key.size() + Footprint(c.value);
    std::erase_if(tops_, [&](const Top& t) {
      if (!same(t)) return false;
      bytes_ -= t.bytes;
      return true;
    });
    if (Room(bytes, now)) {
      // New answers go to the back, so the front one is the one stored longest ago.
      if (tops_.size() >= kMaxQueries) {
        bytes_ -= tops_.front().bytes;
        tops_.erase(tops_.begin());
      }
      tops_.push_back(Top{keys, query, children, now + keepFor, bytes});
      bytes_ += bytes;
    }
  }
  return children;
}

// Needs a non-empty `below`. Removing a/b from {"a":{"b":1}} empties a, which is erased in turn,
// and the whole value becomes null.
void ReadCache::Place(json& at, const Keys& below, const json& value) {
  std::vector<json*> trail{&at};
  for (size_t i = 0; i + 1 < below.size(); ++i) {
    if (!trail.back()->is_object()) *trail.back() = json::object();
    trail.push_back(&(*trail.back())[below[i]]);
  }
  json& parent = *trail.back();
  if (!parent.is_object()) parent = json::object();
  if (value.is_null()) parent.erase(below.back());
  else parent[below.back()] = value;
  for (size_t i = trail.size() - 1; i >= 1 && trail[i]->is_object() && trail[i]->empty(); --i)
    trail[i - 1]->erase(below[i - 1]);
  if (at.is_object() && at.empty()) at = nullptr;
}

uint64_t ReadCache::Writing(const Keys& keys) {
  std::lock_guard lock(mu_);
  // For a write at a/b/c this marks the root, a and a/b. Written must follow with the same keys,
  // or those counts never return to zero.
  for (size_t n = 0; n < keys.size(); ++n) ++busy_[Keys(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n))].writes;
  return seq_;
}

void ReadCache::Written(const Keys& keys, const json* value, bool made, uint64_t began) {
  std::lock_guard lock(mu_);
  ++seq_;
  // Whether this write ran alone below each path above it; those paths are then done with it.
  std::vector<bool> alone(keys.size(), false);
  for (size_t n = 0; n < keys.size(); ++n) {
    auto it = busy_.find(Keys(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n)));
    if (it == busy_.end()) continue;
    // If A and B both begin at 5 and B ends first as write 6, B sees two writes running, and A
    // later sees a last one done at 6, after its start at 5. Neither is alone.
    alone[n] = it->second.writes == 1 && it->second.lastDone <= began;
    it->second.lastDone = seq_;
    if (--it->second.writes == 0) busy_.erase(it);
  }
  if (reading_ > 0) {
    log_.push_back(Write{seq_, keys, value != nullptr, value ? *value : json()});
    if (log_.size() > kMaxLog) {
      logFrom_ = log_.front().seq;
      log_.pop_front();
    }
  } else {
    logFrom_ = seq_;
  }
  if (!values_.empty()) {
    // The copies at and below the path, then those above it.
    for (auto it = values_.lower_bound(keys); it != values_.end() && Prefix(keys, it->first);) {
      bytes_ -= it->second.bytes;
      it = values_.erase(it);
    }
    Keys above = keys;
    while (!above.empty()) {
      above.pop_back();
      auto it = values_.find(above);
      if (it == values_.end()) continue;
      bytes_ -= it->second.bytes;
      if (made && value && alone[above.size()]) {
        // A field written in a record kept: the copy takes the write, so the next write of the
        // record is judged without a read.
        Place(it->second.value, Keys(keys.begin() + static_cast<std::ptrdiff_t>(above.size()), keys.end()), *value);
        // The write may have grown or shrunk the copy, so its size is measured again. Its expiry
        // stays as it was, so writes from other processes are not hidden for longer.
        it->second.bytes = Footprint(it->first) + Footprint(it->second.value);
        bytes_ += it->second.bytes;
      } else {
        values_.erase(it);
      }
    }
  }
  std::erase_if(tops_, [&](const Top& t) {
    if (!Changes(t.keys, t.query, t.children, keys, value)) return false;
    bytes_ -= t.bytes;
    return true;
  });
}

}  // namespace store_cache
