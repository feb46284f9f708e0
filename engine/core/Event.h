#pragma once
// Multicast callback lists. Handlers run in the order they were added. Adding during a raise
// takes effect from the next raise; removing during a raise takes effect at once. A handler
// bound to an engine object is dropped by itself once that object is destroyed. Removed
// handlers are erased only when no raise is under way, so a handler may remove itself.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace eng {

template <class... Args>
class Event {
 public:
  using Id = uint64_t;
  using Fn = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;  // subscriptions belong to one list
  Event& operator=(const Event&) = delete;

  Id add(Fn fn) { return push(Entry{nextId_++, std::move(fn), nullptr, {}, false, {}, false}); }

  // Binds a member function; removable with the same pair.
  template <class C, class M>
  Id add(C* owner, M method) {
    Entry e{nextId_++, [owner, method](Args... a) { (owner->*method)(std::forward<Args>(a)...); }, owner, {}, false, key(method), false};
    if constexpr (std::is_base_of_v<Object, C>) {
      e.life = Ref<Object>(static_cast<Object*>(owner));
      e.tracked = true;
    }
    return push(std::move(e));
  }

  bool remove(Id id) {
    for (auto* list : {&entries_, &pending_}) {
      for (Entry& e : *list) {
        if (e.id == id && !e.removed) return drop(e);
      }
    }
    return false;
  }

  template <class C, class M>
  bool remove(C* owner, M method) {
    const auto k = key(method);
    for (auto* list : {&entries_, &pending_}) {
      for (Entry& e : *list) {
        if (!e.removed && e.owner == owner && e.method == k) return drop(e);
      }
    }
    return false;
  }

  void clear() {
    for (Entry& e : entries_) e.removed = true;
    for (Entry& e : pending_) e.removed = true;
    if (depth_ == 0) settle();
  }

  // Where a bound handler runs among the live ones (0: first), or -1 when it is not bound.
  template <class C, class M>
  int indexOf(C* owner, M method) const {
    const auto k = key(method);
    int i = 0;
    for (const auto* list : {&entries_, &pending_}) {
      for (const Entry& e : *list) {
        if (!live(e)) continue;
        if (e.owner == owner && e.method == k) return i;
        ++i;
      }
    }
    return -1;
  }

  std::size_t count() const {
    std::size_t n = 0;
    for (const Entry& e : entries_) n += live(e);
    for (const Entry& e : pending_) n += live(e);
    return n;
  }

  void raise(Args... args) {
    ++depth_;
    struct Done {
      Event* self;
      ~Done() {
        if (--self->depth_ == 0) self->settle();
      }
    } done{this};
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Entry& e = entries_[i];
      if (e.removed) continue;
      if (e.tracked && !e.life) {
        drop(e);
        continue;
      }
      e.fn(args...);
    }
  }
  void operator()(Args... args) { raise(std::forward<Args>(args)...); }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    Id id;
    Fn fn;
    const void* owner;
    Ref<Object> life;
    bool tracked;
    Key method;
    bool removed;
  };
  template <class M>
  static Key key(M m) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key k{};
    std::memcpy(k.data(), &m, sizeof(M));
    return k;
  }
  static bool live(const Entry& e) { return !e.removed && (!e.tracked || e.life); }

  Id push(Entry e) {
    Id id = e.id;
    (depth_ ? pending_ : entries_).push_back(std::move(e));
    return id;
  }
  // The function stays alive while it may be running; it is erased once no raise is under way.
  bool drop(Entry& e) {
    e.removed = true;
    if (depth_ == 0) settle();
    return true;
  }
  void settle() {
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    for (Entry& e : pending_) {
      if (!e.removed) entries_.push_back(std::move(e));
    }
    pending_.clear();
  }

  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  Id nextId_ = 1;
  int depth_ = 0;
};

}  // namespace eng
