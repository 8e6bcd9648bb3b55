#pragma once
// Level pictures kept in memory, keyed by request URL, within a budget of decoded pixel bytes.
// The least recently used picture goes first; the stored file stays the real source, so an
// evicted picture only costs a reload.
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/media/sprite.h"

class SpriteCache {
 public:
  static constexpr size_t kDefaultCapacity = size_t{64} << 20;

  explicit SpriteCache(size_t capacityBytes = kDefaultCapacity) : capacity_(capacityBytes) {}

  // Evicts at once when the new budget is smaller. 0 keeps nothing.
  void SetCapacity(size_t bytes);
  size_t Capacity() const { return capacity_; }

  // Null when absent; a hit becomes the most recently used.
  SpritePtr Find(const std::string& url);
  bool Contains(const std::string& url) const { return index_.count(url) != 0; }
  // Replaces any entry for the URL, then evicts the least recently used until within budget (a
  // picture larger than the whole budget is not kept).
  void Put(const std::string& url, SpritePtr sprite);
  void Clear();

  size_t Bytes() const { return bytes_; }
  size_t Count() const { return index_.size(); }

 private:
  using Entry = std::pair<std::string, SpritePtr>;
  static size_t SizeOf(const SpritePtr& s) { return s && s->texture ? s->texture->ByteSize() : 0; }
  void Erase(std::list<Entry>::iterator it);
  void Trim();

  size_t capacity_;
  size_t bytes_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};
