#include "engine/core/Object.h"

#include <vector>

namespace eng {
namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
std::vector<Slot>& slots() {
  static std::vector<Slot> s(1);  // index 0 unused
  return s;
}
std::vector<uint32_t>& freeSlots() {
  static std::vector<uint32_t> f;
  return f;
}
}  // namespace

Object::Object() {
  auto& s = slots();
  auto& f = freeSlots();
  if (!f.empty()) {
    index_ = f.back();
    f.pop_back();
  } else {
    index_ = static_cast<uint32_t>(s.size());
    s.emplace_back();
  }
  s[index_].object = this;
  generation_ = s[index_].generation;
}

Object::~Object() {
  auto& slot = slots()[index_];
  slot.object = nullptr;
  if (++slot.generation == 0) slot.generation = 1;
  freeSlots().push_back(index_);
}

Object* detail::resolveHandle(uint32_t index, uint32_t generation) {
  auto& s = slots();
  if (index >= s.size()) return nullptr;
  const Slot& slot = s[index];
  return slot.generation == generation ? slot.object : nullptr;
}

}  // namespace eng
