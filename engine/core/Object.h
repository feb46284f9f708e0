#pragma once
// Every scene object and component is an Object: it owns a slot in one process-wide
// handle table, so weak references (Ref<T>) read as null once it is gone.
#include <cstdint>
#include <cstddef>
#include <type_traits>

namespace eng {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t handleIndex() const { return index_; }
  uint32_t handleGeneration() const { return generation_; }

 private:
  uint32_t index_;
  uint32_t generation_;
};

namespace detail {
// The slot table is never reset, so a stale handle can never match a newer object. It is
// read on every reference, so the lookup is inline: one load of the slot, no call.
struct HandleSlot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
struct HandleTable {
  HandleSlot* slots = nullptr;
  uint32_t size = 0;
};
extern HandleTable g_handles;

inline Object* resolveHandle(uint32_t index, uint32_t generation) {
  if (index >= g_handles.size) return nullptr;
  const HandleSlot& slot = g_handles.slots[index];
  return slot.generation == generation ? slot.object : nullptr;
}
}  // namespace detail

// A weak reference: generation-checked, never dangling, cheap to copy.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit like a pointer
    if (p) {
      const Object* o = p;
      index_ = o->handleIndex();
      generation_ = o->handleGeneration();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const {
    if (generation_ == 0) return nullptr;
    return static_cast<T*>(detail::resolveHandle(index_, generation_));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  void reset() { index_ = generation_ = 0; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0 = null
};

class Transform;

// A transform is held through its object (a transform is not an Object of its own): reads as
// null once that object is gone. Scene files name the object's path.
template <>
class Ref<Transform> {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(Transform* t);  // NOLINT: implicit like a pointer

  Transform* get() const;
  Transform* operator->() const { return get(); }
  Transform& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  void reset() { index_ = generation_ = 0; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const Transform* b) { return a.get() == b; }

 private:
  uint32_t index_ = 0;       // of the owning object
  uint32_t generation_ = 0;  // 0 = null
};

}  // namespace eng
