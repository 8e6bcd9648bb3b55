#pragma once
// Events with add and remove. A listener tied to an owner is skipped once the owner is destroyed;
// a handler that throws is logged and does not stop the others.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"

namespace event_detail {
void LogHandlerError(const char* what);
}

template <class... Args>
class EventT {
 public:
  using ListenerId = uint64_t;
  ListenerId AddListener(std::function<void(Args...)> fn, Object* owner = nullptr) {
    Listener l{next_++, std::move(fn), owner != nullptr, {}};
    if (owner) l.owner = owner->weak_from_this();
    listeners_.push_back(std::move(l));
    return listeners_.back().id;
  }
  void RemoveListener(ListenerId id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) l.fn = nullptr;
  }
  int listenerCount() const {
    int n = 0;
    for (auto& l : listeners_) n += (l.fn && Alive(l)) ? 1 : 0;
    return n;
  }
  void Invoke(Args... args) {
    // Handlers may add or remove listeners while the event runs: walk a snapshot of the ids.
    size_t n = listeners_.size();
    for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
      auto fn = listeners_[i].fn;
      if (!fn || !Alive(listeners_[i])) continue;
      try {
        fn(args...);
      } catch (const std::exception& e) {
        event_detail::LogHandlerError(e.what());
      } catch (...) {
        event_detail::LogHandlerError("unknown exception");
      }
    }
    Compact();
  }

 private:
  struct Listener {
    ListenerId id;
    std::function<void(Args...)> fn;
    bool owned;
    std::weak_ptr<Object> owner;
  };
  static bool Alive(const Listener& l) {
    if (!l.owned) return true;
    auto s = l.owner.lock();
    return s && !s->destroyed();
  }
  void Compact() {
    std::erase_if(listeners_, [](const Listener& l) { return !l.fn || !Alive(l); });
  }
  std::vector<Listener> listeners_;
  ListenerId next_ = 1;
};

using Event = EventT<>;
