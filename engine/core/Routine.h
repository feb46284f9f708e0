#pragma once
// Timed routines on C++20 coroutines. A routine belongs to a component, waits game seconds,
// real seconds, the next frame, a condition or a nested routine, and is stopped when its
// owner is disabled or destroyed. Frames come from a pool: no heap allocation per resume.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace eng {

class Component;

// What a suspended routine waits for. NextFrame is also what a routine that asked for nothing
// else (a bare suspension) gets.
enum class WaitKind : uint8_t { NextFrame, GameSeconds, RealSeconds, Until, Child };

namespace detail {
// Set when a routine being resumed leaves the next-frame list: another wait, a nested routine,
// its end, a failure or a stop. A tick over next-frame routines reads only this after a resume.
inline thread_local bool t_leftNextFrame = false;
// The length or the condition of the wait just asked for: the scheduler files it as soon as
// the resume returns, before any other routine can ask for one, so it need not be in the frame.
inline thread_local float t_waitSeconds = 0;
inline thread_local const std::function<bool()>* t_waitCondition = nullptr;
}  // namespace detail

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    promise_type() noexcept {}  // g++ 12 would otherwise aggregate-initialise from the arguments
    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept { detail::t_leftNextFrame = true; }
    void unhandled_exception() noexcept;  // kept for the resumer, which takes it at once
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // The wait asked for at the last suspension, in one word: the nested routine's promise
    // address if it awaits one, else the kind (a promise is word-aligned, so a kind is never
    // taken for an address). With the promise one word, g++ 12 makes the frame of a routine
    // like `for (;;) { ++n; co_await NextFrame{}; }` 48 bytes. The scheduler keeps the rest:
    // its slot, the end time, the condition, a stop, a failure.
    WaitKind wait() const noexcept { return link & ~kKindMask ? WaitKind::Child : WaitKind(link); }
    Handle child() const noexcept {
      const uintptr_t p = link & ~kKindMask;
      return p ? Handle::from_promise(*reinterpret_cast<promise_type*>(p)) : Handle{};
    }
    void await(WaitKind kind) noexcept { link = uintptr_t(kind); }
    void awaitChild(Handle h) noexcept { link = reinterpret_cast<uintptr_t>(&h.promise()); }

   private:
    static constexpr uintptr_t kKindMask = 3;
    static_assert(alignof(uintptr_t) > kKindMask && uintptr_t(WaitKind::Until) <= kKindMask);
    uintptr_t link = 0;
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() { reset(); }
  bool valid() const { return bool(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a routine runs it to its end before the awaiting one goes on.
  bool await_ready() const noexcept { return !h_; }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  explicit Routine(Handle h) : h_(h) {}
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// co_await WaitSeconds{1.5f}: game time, so a time scale of 0 holds it.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().await(WaitKind::GameSeconds);
    detail::t_waitSeconds = seconds;
    detail::t_leftNextFrame = true;
  }
  void await_resume() const noexcept {}
};

// co_await WaitRealSeconds{1}: frame time regardless of the time scale.
struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    h.promise().await(WaitKind::RealSeconds);
    detail::t_waitSeconds = seconds;
    detail::t_leftNextFrame = true;
  }
  void await_resume() const noexcept {}
};

// co_await NextFrame{}: resumes next frame, also while paused. It writes nothing: a running
// routine's wait is NextFrame already (its resumer clears any other), so the commonest wait
// costs the routine no store.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle) const noexcept {}
  void await_resume() const noexcept {}
};

// co_await WaitUntil{[&]{ return done; }}: checked once per frame, from the next frame on.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    h.promise().await(WaitKind::Until);
    detail::t_waitCondition = &condition;
    detail::t_leftNextFrame = true;
  }
  void await_resume() const noexcept {}
};

struct RoutineId {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0 = none
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(const RoutineId&, const RoutineId&) = default;
};

// Resumes due routines once per frame, in the order they were started. Each routine's wait
// is filed when it suspends: next-frame waits in one list, game- and real-time waits in
// min-heaps by end time, conditions in a list checked each frame. A tick touches only the
// routines that are due (and the conditions), never the frame of one that is still waiting.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  // Runs the routine to its first wait at once; returns a null id if it already finished.
  RoutineId start(Component* owner, const std::string* name, Routine routine);
  bool running(RoutineId id) const;
  void stop(RoutineId id);
  void stop(const Component* owner, std::string_view name);
  void stopAll(const Component* owner);
  // One pass for many owners at once (a scene unload).
  void stopIf(bool (*ownerTest)(const Component*));
  void clear();
  void tick();
  size_t count() const { return order_.size(); }

  // Logs a routine's failure; installed by the engine so the message names the object.
  std::function<void(Component* owner, const std::string& routine, const std::string& what)> onError;

 private:
  static constexpr uint32_t kNowhere = ~0u;
  // What the timed and condition waits read of a slot; the rest of it is in Entry.
  struct Hot {
    Routine::Handle waiting;  // the innermost nested routine, whose wait is filed
    uint32_t ticket = 0;      // bumped at a stop and a release: what was filed before is stale
    bool stopped = false;
    bool condition = false;   // waits on a condition, checked in its turn
  };
  struct Entry {
    Routine::Handle handle;  // the routine started
    uint64_t seq = 0;        // start order
    Component* owner = nullptr;
    const std::string* name = nullptr;
    const std::function<bool()>* condition = nullptr;
    int64_t waitFrame = 0;      // timed and condition waits last past the frame they began in
    uint32_t nextAt = kNowhere;  // its place in next_, while it waits for the next frame
    uint32_t generation = 1;
    bool live = false;
  };
  struct ReadyOrder {  // beside each next-frame wait: for the start order and for moving it
    uint64_t seq;
    uint32_t slot;
  };
  struct Filed {
    uint32_t slot;
    uint32_t ticket;
  };
  struct Timed {
    double until;
    uint64_t seq;
    uint32_t slot;
    uint32_t ticket;
  };
  struct Due {
    uint64_t seq;
    uint32_t slot;
    uint32_t ticket;
  };
  struct Moved {
    ReadyOrder order;
    Routine::Handle handle;
  };
  bool current(const Filed& f) const { return hot_[f.slot].ticket == f.ticket; }
  void resumeMarked(Routine::Handle h);
  void resume(uint32_t slot, Routine::Handle h);
  void settle(uint32_t slot, Routine::Handle h);
  void finish(uint32_t slot, Routine::Handle h);
  void file(uint32_t slot, Routine::Handle h);
  void fileNext(uint32_t slot, Routine::Handle h);
  void cutNext(uint32_t slot);
  std::size_t dropHoles(std::size_t dueCount);
  void sortInDue(std::size_t due);
  void resumeNext(std::size_t begin, std::size_t end);
  void runDue(uint32_t slot, uint32_t ticket);
  void popTimed(std::vector<Timed>& heap, double now, int64_t frame);
  void markStopped(uint32_t slot);
  void release(uint32_t slot);
  std::vector<Hot> hot_;
  std::vector<Entry> slots_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> order_;  // start order, for stops by owner or name
  std::size_t stopped_ = 0;      // entries waiting for the sweep
  uint64_t nextSeq_ = 1;
  Routine::Handle resuming_;              // the routine being resumed, if any
  std::vector<Routine::Handle> outer_;    // those being resumed under it (it was started by one)

  // Next-frame waits in start order: an entry keeps its place while its routine asks for the
  // next frame again, so the common tick only resumes. Filings out of start order (a routine
  // that waited otherwise, or one started mid-tick) are appended and sorted in before they are due.
  std::vector<Routine::Handle> next_;  // the routine to resume; a stop or another wait leaves a hole
  std::vector<ReadyOrder> nextOrder_;
  std::vector<Moved> moved_;
  std::size_t nextHoles_ = 0;
  int64_t nextFrame_ = -1;          // the frame of the latest filing into next_
  std::size_t nextFrameStart_ = 0;  // where that frame's filings begin
  uint64_t nextLastSeq_ = 0;        // while sorted: the start number of the last entry
  std::size_t nextSortedEnd_ = 0;   // while not: how far from the front it is in start order
  bool nextSorted_ = true;
  std::vector<Timed> gameHeap_, realHeap_, timedLater_;
  std::vector<Filed> until_;
  std::vector<Due> dueTimed_;
};

namespace detail {
// The failure of the routine that just ended (null if none), taken by whoever resumed it.
std::exception_ptr takeRoutineError();
}  // namespace detail

// Stable storage for routine and method names, so entries hold a pointer, not a copy.
const std::string* internName(std::string_view name);

}  // namespace eng
