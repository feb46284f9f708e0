/*
 * Keeps delayed method calls in one flat list and runs those that are due. Cancelling only marks
 * an entry and the end of tick erases the marked ones, so a method run by tick can schedule or
 * cancel without shifting entries under the loop. The method is looked up once, when scheduled.
 */
#include "engine/core/DelayedCalls.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace eng {
namespace {
// Keeps rounding in the clock from costing a frame: a call due at 1.0 runs when the time is
// 0.9999995.
constexpr double kTimeSlack = 1e-6;
}

uint64_t DelayedCalls::schedule(Component* owner, std::string_view method, float delay, float repeatRate, const Arg& arg) {
  const MethodInfo* m = owner && owner->kind() ? owner->kind()->method(method) : nullptr;
  if (!m) {
    log::error("delayed call: " + (owner ? owner->kindName() : std::string("(none)")) + " has no method \"" +
               std::string(method) + "\"");
    return 0;
  }
  uint64_t id = nextId_++;
  calls_.push_back(Call{id, owner, m, arg, Time::time() + std::max(0.f, delay), Time::frameCount(), repeatRate, false});
  return id;
}

bool DelayedCalls::cancel(uint64_t id) {
  for (Call& c : calls_) {
    if (c.id == id && !c.cancelled) return c.cancelled = true;
  }
  return false;
}

void DelayedCalls::cancel(const Component* owner, std::string_view method) {
  for (Call& c : calls_) {
    if (c.owner == owner && c.method->name == method) c.cancelled = true;
  }
}

void DelayedCalls::cancelAll(const Component* owner) {
  for (Call& c : calls_) {
    if (c.owner == owner) c.cancelled = true;
  }
}

void DelayedCalls::cancelIf(bool (*ownerTest)(const Component*)) {
  for (Call& c : calls_) {
    // An entry whose owner is gone is skipped, so ownerTest never gets null; tick drops it.
    if (Component* o = c.owner.get(); o && ownerTest(o)) c.cancelled = true;
  }
}

bool DelayedCalls::pending(const Component* owner, std::string_view method) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.cancelled && c.owner == owner && c.method->name == method;
  });
}

void DelayedCalls::tick() {
  const double now = Time::time();
  const int64_t frame = Time::frameCount();
  // Entries added during the loop lie past n and wait for a later tick.
  const std::size_t n = calls_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (calls_[i].cancelled) continue;
    Component* owner = calls_[i].owner.get();
    if (!owner) {
      calls_[i].cancelled = true;
      continue;
    }
    if (calls_[i].frame >= frame || now + kTimeSlack < calls_[i].due) continue;
    // Settled before the call, so a method can cancel its own repeat. Due moves one step per run:
    // at rate 0.1, due 1.0 and time 1.35, it runs once and is next due at 1.1.
    if (calls_[i].repeat > 0) {
      calls_[i].due += calls_[i].repeat;
    } else {
      calls_[i].cancelled = true;
    }
    const MethodInfo* m = calls_[i].method;
    Arg arg = calls_[i].arg;  // the call may schedule more and move the list
    try {
      m->invoke(owner, arg);
    } catch (const std::exception& e) {
      if (Scene* s = owner->gameObject() ? owner->gameObject()->scene() : nullptr) {
        s->logFailure(owner, m->name, e.what());
      } else {
        log::error(m->name + ": " + e.what());
      }
    }
  }
  std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

}  // namespace eng
