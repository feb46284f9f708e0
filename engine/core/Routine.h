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

enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until, Child };

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    promise_type() noexcept {}  // g++ 12 would otherwise aggregate-initialise from the arguments
    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    WaitKind wait = WaitKind::None;
    int64_t waitFrame = 0;  // a wait always lasts past the frame it began in
    double until = 0;
    std::function<bool()> condition;
    Handle child;
    Handle parent;
    std::exception_ptr error;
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

namespace detail {
inline void beginWait(Routine::promise_type& p, WaitKind kind, double seconds) {
  p.wait = kind;
  p.waitFrame = Time::frameCount();
  if (kind == WaitKind::GameSeconds) p.until = Time::time() + seconds;
  if (kind == WaitKind::RealSeconds) p.until = Time::unscaledTime() + seconds;
}
}  // namespace detail

// co_await WaitSeconds{1.5f}: game time, so a time scale of 0 holds it.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::beginWait(h.promise(), WaitKind::GameSeconds, seconds); }
  void await_resume() const noexcept {}
};

// co_await WaitRealSeconds{1}: frame time regardless of the time scale.
struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::beginWait(h.promise(), WaitKind::RealSeconds, seconds); }
  void await_resume() const noexcept {}
};

// co_await NextFrame{}: resumes next frame, also while paused.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::beginWait(h.promise(), WaitKind::NextFrame, 0); }
  void await_resume() const noexcept {}
};

// co_await WaitUntil{[&]{ return done; }}: checked once per frame, from the next frame on.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    detail::beginWait(h.promise(), WaitKind::Until, 0);
    h.promise().condition = std::move(condition);
  }
  void await_resume() const noexcept {}
};

struct RoutineId {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0 = none
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(const RoutineId&, const RoutineId&) = default;
};

// Runs every live routine once per frame, in the order they were started.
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
  struct Entry {
    Routine::Handle handle;
    Component* owner = nullptr;
    const std::string* name = nullptr;
    uint32_t generation = 1;
    bool live = false;
    bool stopped = false;
    bool running = false;  // being resumed: its frame must outlive a stop until it returns
  };
  void resume(uint32_t slot, Routine::Handle h);
  void finish(uint32_t slot, Routine::Handle h);
  void markStopped(Entry& e);
  void release(uint32_t slot);
  std::vector<Entry> slots_;
  std::vector<uint32_t> free_;
  std::vector<uint32_t> order_;
  std::size_t stopped_ = 0;  // entries waiting for the sweep
};

// Stable storage for routine and method names, so entries hold a pointer, not a copy.
const std::string* internName(std::string_view name);

}  // namespace eng
