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
constexpr std::size_t kBlock = 64;    // frames per block
struct FreeNode {
  FreeNode* next;
};
std::array<FreeNode*, kClasses> g_free{};
// Game time comparisons allow for the drift of summed frame times.
constexpr double kWaitSlack = 1e-6;
constexpr std::size_t kAhead = 8;  // how far ahead of the resumes the prefetches run
}  // namespace

// Fresh frames of a class are cut from a block of kBlock, so frames started together sit side by
// side in memory (a tick walks them in start order).
void* Routine::promise_type::operator new(std::size_t size) {
  std::size_t c = (size + kClass - 1) / kClass;
  if (c >= kClasses) return ::operator new(size);
  if (!g_free[c]) {
    auto* block = static_cast<char*>(::operator new(kBlock * c * kClass, std::align_val_t(kClass)));
    for (std::size_t i = kBlock; i-- > 0;) {
      auto* n = reinterpret_cast<FreeNode*>(block + i * c * kClass);
      n->next = g_free[c];
      g_free[c] = n;
    }
  }
  FreeNode* n = g_free[c];
  g_free[c] = n->next;
  return n;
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
thread_local std::exception_ptr t_routineError;
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept { t_routineError = std::current_exception(); }

std::exception_ptr detail::takeRoutineError() { return std::exchange(t_routineError, nullptr); }

namespace {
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
  parent.promise().child = child;
  parent.promise().wait = WaitKind::Child;
  child.resume();
  if (!child.done()) return true;
  parent.promise().child = {};
  std::exception_ptr error = detail::takeRoutineError();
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

namespace {
// Min-heap on end time; equal times go in start order.
inline bool later(double au, uint64_t as, double bu, uint64_t bs) { return au > bu || (au == bu && as > bs); }
}  // namespace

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
    hot_.emplace_back();
  }
  Entry& e = slots_[slot];
  e.handle = h;
  e.owner = owner;
  e.name = name;
  e.live = true;
  e.seq = nextSeq_++;
  Hot& hot = hot_[slot];
  hot.waiting = h;
  hot.stopped = false;
  if (owner) ++owner->routineCount_;
  order_.push_back(slot);
  RoutineId id{slot, e.generation};
  resume(slot, h);
  return running(id) ? id : RoutineId{};
}

bool RoutineScheduler::running(RoutineId id) const {
  return id.generation && id.slot < slots_.size() && slots_[id.slot].generation == id.generation &&
         slots_[id.slot].live && !hot_[id.slot].stopped;
}

void RoutineScheduler::markStopped(uint32_t slot) {
  Hot& hot = hot_[slot];
  if (hot.stopped) return;
  Entry& e = slots_[slot];
  hot.stopped = true;
  ++hot.ticket;  // whatever it has filed is stale now
  ++stopped_;
  if (e.owner) --e.owner->routineCount_;
  e.owner = nullptr;
  // A suspended frame goes now, while its owner surely exists; one that is running goes at
  // the sweep. The slot itself is kept until the sweep so the run order stays valid. Its
  // filed wait is left in its list and skipped as stopped.
  if (!hot.running) {
    hot.waiting = {};
    destroyChain(std::exchange(e.handle, {}));
  }
}

void RoutineScheduler::stop(RoutineId id) {
  if (running(id)) markStopped(id.slot);
}

void RoutineScheduler::stop(const Component* owner, std::string_view name) {
  if (owner && owner->routineCount_ == 0) return;
  for (uint32_t s : order_) {
    Entry& e = slots_[s];
    if (e.owner == owner && e.name && *e.name == name) markStopped(s);
  }
}

void RoutineScheduler::stopAll(const Component* owner) {
  if (owner && owner->routineCount_ == 0) return;
  for (uint32_t s : order_) {
    if (slots_[s].owner == owner) markStopped(s);
  }
}

void RoutineScheduler::stopIf(bool (*ownerTest)(const Component*)) {
  for (uint32_t s : order_) {
    Entry& e = slots_[s];
    if (e.owner && ownerTest(e.owner)) markStopped(s);
  }
}

void RoutineScheduler::clear() {
  for (uint32_t s : order_) release(s);
  order_.clear();
  next_.clear();
  nextFrame_ = -1;
  nextFrameStart_ = 0;
  nextLastSeq_ = 0;
  nextSorted_ = true;
  gameHeap_.clear();
  realHeap_.clear();
  until_.clear();
}

inline void RoutineScheduler::fileNext(uint32_t slot, Hot& hot) {
  const int64_t frame = Time::frameCount();
  if (nextFrame_ != frame) [[unlikely]] {
    nextFrame_ = frame;
    nextFrameStart_ = next_.size();
  }
  const uint64_t seq = slots_[slot].seq;
  if (seq < nextLastSeq_) [[unlikely]] nextSorted_ = false;
  nextLastSeq_ = seq;
  next_.push_back(Filed{slot, hot.ticket});
}

// Files the wait the innermost routine `h` just asked for.
void RoutineScheduler::file(uint32_t slot, Routine::Handle h) {
  Hot& hot = hot_[slot];
  Routine::promise_type& p = h.promise();
  hot.waiting = h;
  const int64_t frame = Time::frameCount();
  if (p.wait == WaitKind::GameSeconds || p.wait == WaitKind::RealSeconds) {
    slots_[slot].waitFrame = frame;
    const bool game = p.wait == WaitKind::GameSeconds;
    std::vector<Timed>& heap = game ? gameHeap_ : realHeap_;
    const double until = (game ? Time::time() : Time::unscaledTime()) + double(p.seconds);
    heap.push_back(Timed{until, slots_[slot].seq, slot, hot.ticket});
    std::push_heap(heap.begin(), heap.end(), [](const Timed& a, const Timed& b) { return later(a.until, a.seq, b.until, b.seq); });
  } else if (p.wait == WaitKind::Until) {
    slots_[slot].waitFrame = frame;
    slots_[slot].condition = p.condition;
    hot.condition = true;
    until_.push_back(Filed{slot, hot.ticket});
  } else {
    fileNext(slot, hot);  // the next frame (also a bare suspension)
  }
}

// Resumes `h`, the routine of `slot` that was waiting. Returns true in the common case, where it
// asked for the next frame again and so stays the one waiting, left for the caller to file. An
// end, a failure, a stop, a nested routine or another wait go the long way, filed here.
inline bool RoutineScheduler::step(uint32_t slot, Routine::Handle h) {
  Routine::promise_type& p = h.promise();
  p.wait = WaitKind::None;
  hot_[slot].running = true;
  h.resume();
  Hot& hot = hot_[slot];  // the routine may have started others and moved the slots
  hot.running = false;
  if (p.wait == WaitKind::NextFrame && !hot.stopped) [[likely]] return true;
  if (h.done() || hot.stopped) {
    finish(slot, h);
  } else {
    while (Routine::Handle child = h.promise().child) h = child;
    file(slot, h);
  }
  return false;
}

void RoutineScheduler::resume(uint32_t slot, Routine::Handle h) {
  if (step(slot, h)) fileNext(slot, hot_[slot]);
}

// The cold end of a resume: a stop, a failure, or the end of a routine or of a nested one.
void RoutineScheduler::finish(uint32_t slot, Routine::Handle h) {
  for (;;) {
    if (hot_[slot].stopped) {
      std::exception_ptr ignored = detail::takeRoutineError();
      hot_[slot].waiting = {};
      destroyChain(std::exchange(slots_[slot].handle, {}));
      return;
    }
    if (!h.done()) {
      while (Routine::Handle child = h.promise().child) h = child;
      return file(slot, h);
    }
    if (std::exception_ptr error = detail::takeRoutineError()) {
      Entry& e = slots_[slot];
      if (onError) onError(e.owner, e.name ? *e.name : std::string("routine"), describe(error));
      markStopped(slot);
      return;
    }
    // The routine that awaited this one, if any: found down the chain from the started one.
    Routine::Handle parent = slots_[slot].handle;
    while (parent && parent.promise().child != h) parent = parent.promise().child;
    if (!parent) {
      markStopped(slot);
      return;
    }
    parent.promise().child = {};
    h.destroy();
    h = parent;  // the awaiting routine goes on in the same frame
    h.promise().wait = WaitKind::None;
    hot_[slot].running = true;
    h.resume();
    hot_[slot].running = false;
  }
}

void RoutineScheduler::release(uint32_t slot) {
  Entry& e = slots_[slot];
  if (!e.live) return;
  markStopped(slot);
  --stopped_;
  Routine::Handle h = std::exchange(e.handle, {});
  Entry fresh;
  fresh.generation = e.generation + 1 == 0 ? 1 : e.generation + 1;
  e = fresh;
  Hot hot;
  hot.ticket = hot_[slot].ticket + 1;  // whatever is still filed for the old routine is stale
  hot_[slot] = hot;
  free_.push_back(slot);
  destroyChain(h);
}

// Timed waits at or past their end, filed before this frame, join the due list.
void RoutineScheduler::popTimed(std::vector<Timed>& heap, double now, int64_t frame) {
  auto cmp = [](const Timed& a, const Timed& b) { return later(a.until, a.seq, b.until, b.seq); };
  timedLater_.clear();
  while (!heap.empty() && heap.front().until <= now + kWaitSlack) {
    std::pop_heap(heap.begin(), heap.end(), cmp);
    const Timed t = heap.back();
    heap.pop_back();
    if (!current(Filed{t.slot, t.ticket})) continue;
    if (slots_[t.slot].waitFrame >= frame) {
      timedLater_.push_back(t);  // began this frame: lasts past it
      continue;
    }
    dueTimed_.push_back(Due{t.seq, t.slot, t.ticket});
  }
  for (const Timed& t : timedLater_) {
    heap.push_back(t);
    std::push_heap(heap.begin(), heap.end(), cmp);
  }
}

// A resume's cache misses are its frame and its owner (routines work on their owner's fields):
// asking for both a few routines ahead lets the misses of several overlap.
inline void RoutineScheduler::prefetch(uint32_t slot) const {
  __builtin_prefetch(hot_[slot].waiting.address());
  __builtin_prefetch(slots_[slot].owner);
}

inline void RoutineScheduler::runDue(uint32_t slot, uint32_t ticket) {
  Hot& hot = hot_[slot];
  if (hot.ticket != ticket) return;
  if (hot.condition) {  // checked in its turn, so routines before it this frame count
    const std::function<bool()>* c = slots_[slot].condition;
    if (*c && !(*c)()) {
      until_.push_back(Filed{slot, ticket});
      return;
    }
    hot_[slot].condition = false;  // the check may have started routines and moved the slots
    slots_[slot].condition = nullptr;
  }
  resume(slot, hot_[slot].waiting);
}

void RoutineScheduler::tick() {
  const int64_t frame = Time::frameCount();
  // A routine is filed at most once at a time, so the lists below never hold more than there
  // are slots: with that room (given here, before any of them is walked, never while a resume
  // may start routines) a tick allocates nothing unless the routines outgrow their slots.
  if (due_.capacity() < slots_.capacity()) {
    const std::size_t n = slots_.capacity();
    for (auto* v : {&next_, &nextRunning_, &until_}) v->reserve(n);
    for (auto* v : {&due_, &dueTimed_}) v->reserve(n);
    for (auto* v : {&gameHeap_, &realHeap_, &timedLater_}) v->reserve(n);
    free_.reserve(n);
  }
  dueTimed_.clear();
  if (!gameHeap_.empty()) popTimed(gameHeap_, Time::time(), frame);
  if (!realHeap_.empty()) popTimed(realHeap_, Time::unscaledTime(), frame);
  // Condition waits filed before this frame are checked in their turn below.
  if (!until_.empty()) {
    std::size_t kept = 0;
    for (const Filed& f : until_) {
      if (!current(f)) continue;
      if (slots_[f.slot].waitFrame >= frame) {
        until_[kept++] = f;
      } else {
        dueTimed_.push_back(Due{slots_[f.slot].seq, f.slot, f.ticket});
      }
    }
    until_.resize(kept);
  }

  // Next-frame waits filed before this frame are due; this frame's stay for the next.
  nextRunning_.swap(next_);
  next_.clear();
  std::size_t dueCount = nextFrame_ < frame ? nextRunning_.size() : nextFrameStart_;
  const bool sorted = nextSorted_;
  nextFrame_ = -1;
  nextFrameStart_ = 0;
  nextLastSeq_ = 0;
  nextSorted_ = true;
  for (std::size_t i = dueCount; i < nextRunning_.size(); ++i) {
    const Filed& f = nextRunning_[i];
    if (!current(f)) continue;
    nextFrame_ = frame;
    const uint64_t seq = slots_[f.slot].seq;
    if (seq < nextLastSeq_) nextSorted_ = false;
    nextLastSeq_ = seq;
    next_.push_back(f);
  }

  if (dueTimed_.empty() && sorted) {
    // The common case: only next-frame waits, already in start order. A routine that asks
    // for the next frame again keeps its place, so the list is rewritten in place; what else
    // is filed meanwhile (routines started, other waits ending) goes to next_, after it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < dueCount; ++i) {
      if (i + kAhead < dueCount) prefetch(nextRunning_[i + kAhead].slot);
      const Filed f = nextRunning_[i];
      if (hot_[f.slot].ticket != f.ticket) continue;
      if (step(f.slot, hot_[f.slot].waiting)) nextRunning_[kept++] = f;
    }
    nextRunning_.resize(kept);
    if (kept) {
      nextFrame_ = frame;
      if (!next_.empty()) {
        if (slots_[next_.front().slot].seq < slots_[nextRunning_.back().slot].seq) nextSorted_ = false;
        nextRunning_.insert(nextRunning_.end(), next_.begin(), next_.end());
      } else {
        nextLastSeq_ = slots_[nextRunning_.back().slot].seq;
      }
      nextRunning_.swap(next_);
    }
  } else {
    due_.clear();
    for (std::size_t i = 0; i < dueCount; ++i) {
      const Filed& f = nextRunning_[i];
      if (current(f)) due_.push_back(Due{slots_[f.slot].seq, f.slot, f.ticket});
    }
    due_.insert(due_.end(), dueTimed_.begin(), dueTimed_.end());
    std::sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.seq < b.seq; });
    // By index, holding no reference across a resume: a routine resumed here may start
    // others, and nothing else then may move this list.
    for (std::size_t i = 0; i < due_.size(); ++i) {
      const Due d = due_[i];
      runDue(d.slot, d.ticket);
    }
  }

  if (stopped_ == 0) return;
  // Drop finished and stopped routines, keeping the start order of the rest.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const uint32_t slot = order_[i];
    if (hot_[slot].stopped) {
      release(slot);
    } else {
      order_[kept++] = slot;
    }
  }
  order_.resize(kept);
  // Stopped routines leave their timed waits behind; each routine has at most one current
  // filing, so a heap far larger than the routine count is mostly stale.
  for (std::vector<Timed>* heap : {&gameHeap_, &realHeap_}) {
    if (heap->size() <= 2 * order_.size() + 64) continue;
    std::erase_if(*heap, [&](const Timed& t) { return !current(Filed{t.slot, t.ticket}); });
    std::make_heap(heap->begin(), heap->end(), [](const Timed& a, const Timed& b) { return later(a.until, a.seq, b.until, b.seq); });
  }
}

}  // namespace eng
