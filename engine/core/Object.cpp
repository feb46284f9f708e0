#include "engine/core/Object.h"

#include <vector>

namespace eng {
namespace detail {
HandleTable g_handles;
}  // namespace detail

namespace {
// The table's storage; g_handles mirrors its data and size for the inline lookup. Constant
// initialised, so objects made by static constructors find it ready.
std::vector<detail::HandleSlot>& slots() {
  static std::vector<detail::HandleSlot> s(1);  // index 0 unused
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
    detail::g_handles.slots = s.data();
    detail::g_handles.size = static_cast<uint32_t>(s.size());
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

}  // namespace eng
