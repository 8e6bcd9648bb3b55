/*
 * Keeps pictures in a list ordered by use and finds them through a map from URL to list node, with
 * bytes_ kept equal to the sum of the listed sizes.
 */
#include "content/sprite_cache.h"

#include <iterator>

void SpriteCache::SetCapacity(size_t bytes) {
  capacity_ = bytes;
  Trim();
}

SpritePtr SpriteCache::Find(const std::string& url) {
  auto it = index_.find(url);
  if (it == index_.end()) return nullptr;
  // splice moves the node without copying it, so the iterator held in index_ stays valid.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void SpriteCache::Put(const std::string& url, SpritePtr sprite) {
  if (auto it = index_.find(url); it != index_.end()) Erase(it->second);
  bytes_ += SizeOf(sprite);
  order_.emplace_front(url, std::move(sprite));
  index_[url] = order_.begin();
  Trim();
}

void SpriteCache::Clear() {
  order_.clear();
  index_.clear();
  bytes_ = 0;
}

void SpriteCache::Erase(std::list<Entry>::iterator it) {
  bytes_ -= SizeOf(it->second);
  // The map entry goes first, because its key is read from the node that the next line destroys.
  index_.erase(it->first);
  order_.erase(it);
}

void SpriteCache::Trim() {
  while (bytes_ > capacity_ && !order_.empty()) Erase(std::prev(order_.end()));
}
