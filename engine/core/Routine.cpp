#include "engine/core/Routine.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <unordered_set>

#include "engine/core/Component.h"
#include "engine/core/Time.h"

namespace eng {

// ---- frame pool: size classes of 16 bytes; freed frames are kept for reuse ----------------
// Tight classes so that 10,000 small frames sit densely (48-byte frames: four in three cache
// lines); 16 is also the alignment a new-expression's memory has.
namespace {
constexpr std::size_t kClass = 16;
constexpr std::size_t kClasses = 129;  // frames up to 2 KiB are pooled
constexpr std::size_t kBlock = 64;     // frames per block
struct FreeNode {
  FreeNode* next;
};
std::array<FreeNode*, kClasses> g_free{};
// Game time comparisons allow for the drift of summed frame times.
constexpr double kWaitSlack = 1e-6;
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

void Routine::promise_type::unhandled_exception() noexcept {
  detail::t_leftNextFrame = true;
  t_routineError = std::current_exception();
}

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
    Routine::Handle child = h.promise().child();
    h.destroy();
    h = child;
  }
}
}  // namespace

bool Routine::await_suspend(Handle parent) {
  Handle child = release();
  parent.promise().awaitChild(child);
  detail::t_leftNextFrame = true;
  child.resume();
  if (!child.done()) return true;
  parent.promise().await(WaitKind::NextFrame);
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
  ++hot.ticket;  // whatever it has filed in the heaps or the condition list is stale now
  cutNext(slot);
  ++stopped_;
  if (e.owner) --e.owner->routineCount_;
  e.owner = nullptr;
  // A suspended frame goes now, while its owner surely exists; one that is running goes when
  // its resume returns. The slot itself is kept until the sweep so the run order stays valid.
  bool isRunning = false;
  for (Routine::Handle h = e.handle; h && !isRunning; h = h.promise().child()) {
    isRunning = h == resuming_ || std::find(outer_.begin(), outer_.end(), h) != outer_.end();
  }
  if (isRunning) detail::t_leftNextFrame = true;
  if (!isRunning) {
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
  nextOrder_.clear();
  nextHoles_ = 0;
  nextFrame_ = -1;
  nextFrameStart_ = 0;
  nextLastSeq_ = 0;
  nextSortedEnd_ = 0;
  nextSorted_ = true;
  gameHeap_.clear();
  realHeap_.clear();
  until_.clear();
}

// A routine waiting for the next frame again (itself or, nested, another of its chain) keeps
// its place; otherwise it joins the end of the list.
void RoutineScheduler::fileNext(uint32_t slot, Routine::Handle h) {
  Entry& e = slots_[slot];
  if (e.nextAt != kNowhere) {
    next_[e.nextAt] = h;
    return;
  }
  const int64_t frame = Time::frameCount();
  if (nextFrame_ != frame) {
    nextFrame_ = frame;
    nextFrameStart_ = next_.size();
  }
  if (nextSorted_) {
    if (e.seq < nextLastSeq_) {
      nextSorted_ = false;
      nextSortedEnd_ = next_.size();
    } else {
      nextLastSeq_ = e.seq;
    }
  }
  e.nextAt = static_cast<uint32_t>(next_.size());
  next_.push_back(h);
  nextOrder_.push_back(ReadyOrder{e.seq, slot});
}

void RoutineScheduler::cutNext(uint32_t slot) {
  Entry& e = slots_[slot];
  if (e.nextAt == kNowhere) return;
  next_[e.nextAt] = {};
  e.nextAt = kNowhere;
  ++nextHoles_;
}

// Files the wait the innermost routine `h` just asked for.
void RoutineScheduler::file(uint32_t slot, Routine::Handle h) {
  Hot& hot = hot_[slot];
  Routine::promise_type& p = h.promise();
  hot.waiting = h;
  const int64_t frame = Time::frameCount();
  const WaitKind wait = p.wait();
  if (wait == WaitKind::GameSeconds || wait == WaitKind::RealSeconds) {
    cutNext(slot);
    slots_[slot].waitFrame = frame;
    const bool game = wait == WaitKind::GameSeconds;
    std::vector<Timed>& heap = game ? gameHeap_ : realHeap_;
    const double until = (game ? Time::time() : Time::unscaledTime()) + double(detail::t_waitSeconds);
    heap.push_back(Timed{until, slots_[slot].seq, slot, hot.ticket});
    std::push_heap(heap.begin(), heap.end(), [](const Timed& a, const Timed& b) { return later(a.until, a.seq, b.until, b.seq); });
  } else if (wait == WaitKind::Until) {
    cutNext(slot);
    slots_[slot].waitFrame = frame;
    slots_[slot].condition = detail::t_waitCondition;
    hot.condition = true;
    until_.push_back(Filed{slot, hot.ticket});
  } else {
    fileNext(slot, h);  // the next frame (also a bare suspension)
  }
}

// Resumes `h` as the one running, which a stop meanwhile leaves alone. (The tick's next-frame
// loop does the same inline, for routines whose wait is NextFrame already.)
void RoutineScheduler::resumeMarked(Routine::Handle h) {
  const Routine::Handle outer = resuming_;
  if (outer) outer_.push_back(outer);
  h.promise().await(WaitKind::NextFrame);  // what it gets unless it asks for another wait
  resuming_ = h;
  h.resume();
  resuming_ = outer;
  if (outer) outer_.pop_back();
}

// After `h` of `slot` suspended or ended: files its new wait or finishes it. A stop while it
// ran left the slot marked and the frames to its resumer: this one.
void RoutineScheduler::settle(uint32_t slot, Routine::Handle h) {
  if (hot_[slot].stopped || h.done()) {
    finish(slot, h);
  } else {
    while (Routine::Handle child = h.promise().child()) h = child;
    file(slot, h);
  }
}

void RoutineScheduler::resume(uint32_t slot, Routine::Handle h) {
  resumeMarked(h);
  settle(slot, h);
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
      while (Routine::Handle child = h.promise().child()) h = child;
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
    while (parent && parent.promise().child() != h) parent = parent.promise().child();
    if (!parent) {
      markStopped(slot);
      return;
    }
    parent.promise().await(WaitKind::NextFrame);
    h.destroy();
    h = parent;  // the awaiting routine goes on in the same frame
    resumeMarked(h);  // a stop meanwhile is seen at the top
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

// Resumes the next-frame entries [begin, end). By index, holding no reference across a resume:
// a routine resumed here may start others and move the lists. An entry whose routine asks for
// the next frame again is left as it is, so the common case is the resume alone: the frame is
// not read back (that read waits for the routine's own store), only the flag a routine sets
// when it leaves the list.
inline void RoutineScheduler::resumeNext(std::size_t begin, std::size_t end) {
  detail::t_leftNextFrame = false;
  for (std::size_t i = begin; i < end; ++i) {
    Routine::Handle h = next_[i];  // not const: libc++ 14 resumes only non-const handles
    if (!h) continue;
    resuming_ = h;  // nothing is being resumed around a tick, so nothing to save
    h.resume();
    if (!detail::t_leftNextFrame) [[likely]] continue;
    resuming_ = {};
    settle(nextOrder_[i].slot, h);  // the order lists do not move during a tick
    detail::t_leftNextFrame = false;  // set again by whatever settling it resumed
  }
  resuming_ = {};
}

// Drops the holes of next_; returns where the first `dueCount` entries (the due ones) end now.
std::size_t RoutineScheduler::dropHoles(std::size_t dueCount) {
  const std::size_t n = next_.size();
  std::size_t kept = 0, due = 0, sortedEnd = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i == dueCount) due = kept;
    if (i == nextSortedEnd_) sortedEnd = kept;
    if (!next_[i]) continue;
    if (kept != i) {
      next_[kept] = next_[i];
      nextOrder_[kept] = nextOrder_[i];
      slots_[nextOrder_[kept].slot].nextAt = static_cast<uint32_t>(kept);
    }
    ++kept;
  }
  if (dueCount >= n) due = kept;
  if (nextSortedEnd_ >= n) sortedEnd = kept;
  next_.resize(kept);
  nextOrder_.resize(kept);
  nextHoles_ = 0;
  nextSortedEnd_ = sortedEnd;
  return due;
}

// Puts the due entries back in start order: the front is in order already; the rest (usually a
// few, filed out of order) is sorted and merged in from the back, so only entries after the
// first of them move. Holes go along: their start numbers are where their routines stood.
void RoutineScheduler::sortInDue(std::size_t due) {
  const std::size_t sortedEnd = nextSortedEnd_;
  moved_.clear();
  for (std::size_t i = sortedEnd; i < due; ++i) moved_.push_back(Moved{nextOrder_[i], next_[i]});
  std::sort(moved_.begin(), moved_.end(), [](const Moved& a, const Moved& b) { return a.order.seq < b.order.seq; });
  std::size_t a = sortedEnd, b = moved_.size(), w = due;
  while (b > 0) {
    --w;
    if (a > 0 && nextOrder_[a - 1].seq > moved_[b - 1].order.seq) {
      --a;
      nextOrder_[w] = nextOrder_[a];
      next_[w] = next_[a];
    } else {
      --b;
      nextOrder_[w] = moved_[b].order;
      next_[w] = moved_[b].handle;
    }
    if (next_[w]) slots_[nextOrder_[w].slot].nextAt = static_cast<uint32_t>(w);
  }
  // The due part is in order now; what was filed after it (this frame's) may still not be.
  uint64_t last = due ? nextOrder_[due - 1].seq : 0;
  nextSorted_ = true;
  for (std::size_t i = due; i < nextOrder_.size(); ++i) {
    if (nextOrder_[i].seq < last) {
      nextSorted_ = false;
      nextSortedEnd_ = i;
      return;
    }
    last = nextOrder_[i].seq;
  }
  nextLastSeq_ = last;
}

void RoutineScheduler::tick() {
  const int64_t frame = Time::frameCount();
  // A routine is filed at most once at a time, so the lists below never hold more than there
  // are slots (next_ also its holes, dropped once they are many): with that room (given here,
  // before any of them is walked, never while a resume may start routines) a tick allocates
  // nothing unless the routines outgrow their slots.
  if (dueTimed_.capacity() < slots_.capacity()) {
    const std::size_t n = slots_.capacity();
    until_.reserve(n);
    next_.reserve(2 * n + 64);
    nextOrder_.reserve(2 * n + 64);
    moved_.reserve(2 * n + 64);
    dueTimed_.reserve(n);
    for (auto* v : {&gameHeap_, &realHeap_, &timedLater_}) v->reserve(n);
    free_.reserve(n);
    outer_.reserve(16);  // routines starting routines that start routines...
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
  if (dueTimed_.size() > 1) {
    std::sort(dueTimed_.begin(), dueTimed_.end(), [](const Due& a, const Due& b) { return a.seq < b.seq; });
  }

  // Next-frame waits filed before this frame are due; this frame's stay for the next. From
  // here on every filing is for the next frame.
  std::size_t dueCount = nextFrame_ < frame ? next_.size() : nextFrameStart_;
  if (nextHoles_ * 2 > next_.size() + 64) dueCount = dropHoles(dueCount);
  if (!nextSorted_ && nextSortedEnd_ < dueCount) sortInDue(dueCount);
  nextFrame_ = frame;
  nextFrameStart_ = 0;

  // The next-frame list and the other due waits (few, in start order) merged: each of those
  // goes after the next-frame entries started before it. The start numbers of the due entries
  // do not change during the tick (a stop only leaves a hole), so the search holds.
  std::size_t i = 0;
  for (std::size_t t = 0; t < dueTimed_.size(); ++t) {
    const Due d = dueTimed_[t];
    const auto at = std::upper_bound(nextOrder_.begin() + std::ptrdiff_t(i), nextOrder_.begin() + std::ptrdiff_t(dueCount), d.seq,
                                     [](uint64_t seq, const ReadyOrder& o) { return seq < o.seq; });
    const std::size_t end = std::size_t(at - nextOrder_.begin());
    resumeNext(i, end);
    i = end;
    runDue(d.slot, d.ticket);
  }
  resumeNext(i, dueCount);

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
