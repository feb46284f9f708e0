#include "engine/core/Routine.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <unordered_set>

#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace eng {

// ---- frame pool: size classes of 64 bytes; freed frames are kept for reuse ----------------
namespace {
constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled
struct FreeNode {
  FreeNode* next;
};
std::array<FreeNode*, kClasses> g_free{};
// Game time comparisons allow for the drift of summed frame times.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  std::size_t c = (size + kClass - 1) / kClass;
  if (c >= kClasses) return ::operator new(size);
  if (FreeNode* n = g_free[c]) {
    g_free[c] = n->next;
    return n;
  }
  return ::operator new(c * kClass);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  std::size_t c = (size + kClass - 1) / kClass;
  if (c >= kClasses) {
    ::operator delete(p);
    return;
  }
  auto* n = static_cast<FreeNode*>(p);
  n->next = g_free[c];
  g_free[c] = n;
}

namespace {
inline bool ready(const Routine::promise_type& p) {
  if (p.wait == WaitKind::None) return true;
  if (Time::frameCount() <= p.waitFrame) return false;
  switch (p.wait) {
    case WaitKind::NextFrame: return true;
    case WaitKind::GameSeconds: return Time::time() + kTimeSlack >= p.until;
    case WaitKind::RealSeconds: return Time::unscaledTime() + kTimeSlack >= p.until;
    case WaitKind::Until: return !p.condition || p.condition();
    default: return false;
  }
}

std::string describe(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown exception";
  }
}

void destroyChain(Routine::Handle h) {
  while (h) {
    Routine::Handle child = h.promise().child;
    h.destroy();
    h = child;
  }
}
}  // namespace

bool Routine::await_suspend(Handle parent) {
  Handle child = release();
  child.promise().parent = parent;
  parent.promise().child = child;
  parent.promise().wait = WaitKind::Child;
  child.resume();
  if (!child.done()) return true;
  parent.promise().child = {};
  std::exception_ptr error = child.promise().error;
  child.destroy();
  if (error) std::rethrow_exception(error);
  return false;
}

namespace {
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
}  // namespace

// Looked up before inserting: emplace would build a node (an allocation) for every start of a
// routine by a name already known.
const std::string* internName(std::string_view name) {
  static std::unordered_set<std::string, NameHash, std::equal_to<>> names;
  if (auto it = names.find(name); it != names.end()) return &*it;
  return &*names.emplace(name).first;
}

// ---- scheduler ------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { clear(); }

RoutineId RoutineScheduler::start(Component* owner, const std::string* name, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return {};
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Entry& e = slots_[slot];
  e.handle = h;
  e.owner = owner;
  e.name = name;
  e.live = true;
  e.stopped = false;
  if (owner) ++owner->routineCount_;
  order_.push_back(slot);
  RoutineId id{slot, e.generation};
  resume(slot, h);
  return running(id) ? id : RoutineId{};
}

bool RoutineScheduler::running(RoutineId id) const {
  return id.generation && id.slot < slots_.size() && slots_[id.slot].generation == id.generation &&
         slots_[id.slot].live && !slots_[id.slot].stopped;
}

void RoutineScheduler::markStopped(Entry& e) {
  if (e.stopped) return;
  e.stopped = true;
  ++stopped_;
  if (e.owner) --e.owner->routineCount_;
  e.owner = nullptr;
  // A suspended frame goes now, while its owner surely exists; one that is running goes at
  // the sweep. The slot itself is kept until the sweep so the run order stays valid.
  if (!e.running) destroyChain(std::exchange(e.handle, {}));
}

void RoutineScheduler::stop(RoutineId id) {
  if (running(id)) markStopped(slots_[id.slot]);
}

void RoutineScheduler::stop(const Component* owner, std::string_view name) {
  if (owner && owner->routineCount_ == 0) return;
  for (uint32_t s : order_) {
    Entry& e = slots_[s];
    if (e.owner == owner && e.name && *e.name == name) markStopped(e);
  }
}

void RoutineScheduler::stopAll(const Component* owner) {
  if (owner && owner->routineCount_ == 0) return;
  for (uint32_t s : order_) {
    if (slots_[s].owner == owner) markStopped(slots_[s]);
  }
}

void RoutineScheduler::stopIf(bool (*ownerTest)(const Component*)) {
  for (uint32_t s : order_) {
    Entry& e = slots_[s];
    if (e.owner && ownerTest(e.owner)) markStopped(e);
  }
}

void RoutineScheduler::clear() {
  for (uint32_t s : order_) release(s);
  order_.clear();
}

void RoutineScheduler::resume(uint32_t slot, Routine::Handle h) {
  h.promise().wait = WaitKind::None;
  slots_[slot].running = true;
  h.resume();
  Entry& e = slots_[slot];  // the routine may have started others and moved the slots
  e.running = false;
  if (h.done() || e.stopped) finish(slot, h);
}

// The cold end of a resume: a stop, a failure, or the end of a routine or of a nested one.
void RoutineScheduler::finish(uint32_t slot, Routine::Handle h) {
  for (;;) {
    Entry& e = slots_[slot];
    if (e.stopped) {
      destroyChain(std::exchange(e.handle, {}));
      return;
    }
    if (!h.done()) return;
    if (std::exception_ptr error = h.promise().error) {
      if (onError) onError(e.owner, e.name ? *e.name : std::string("routine"), describe(error));
      markStopped(slots_[slot]);
      return;
    }
    Routine::Handle parent = h.promise().parent;
    if (!parent) {
      markStopped(e);
      return;
    }
    parent.promise().child = {};
    h.destroy();
    h = parent;  // the awaiting routine goes on in the same frame
    h.promise().wait = WaitKind::None;
    slots_[slot].running = true;
    h.resume();
    slots_[slot].running = false;
  }
}

void RoutineScheduler::release(uint32_t slot) {
  Entry& e = slots_[slot];
  if (!e.live) return;
  markStopped(e);
  --stopped_;
  Routine::Handle h = std::exchange(e.handle, {});
  e = Entry{{}, nullptr, nullptr, e.generation + 1 == 0 ? 1 : e.generation + 1, false, false};
  free_.push_back(slot);
  destroyChain(h);
}

void RoutineScheduler::tick() {
  const std::size_t n = order_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t slot = order_[i];
    const Entry& e = slots_[slot];
    if (e.stopped) continue;
    Routine::Handle h = e.handle;
    while (h.promise().child) h = h.promise().child;
    if (ready(h.promise())) resume(slot, h);
  }
  if (stopped_ == 0) return;
  // Drop finished and stopped routines, keeping the start order of the rest.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const uint32_t slot = order_[i];
    if (slots_[slot].stopped) {
      release(slot);
    } else {
      order_[kept++] = slot;
    }
  }
  order_.resize(kept);
}

}  // namespace eng
