/*
 * Passes what a component is asked to do on to the scene that holds its object: enabling, update
 * rates, routines and delayed calls. The scene is looked up afresh for each request, so without an
 * object or a scene the component keeps its own settings, and requests that need a scene do
 * nothing or return an empty result. Named routines and methods are found through the component's
 * kind first.
 */
#include "engine/core/Component.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace eng {

namespace {
Scene* sceneOf(const Component* c) { return c->gameObject() ? c->gameObject()->scene() : nullptr; }
const std::string kUnknownKind = "(unregistered component)";
}  // namespace

const std::string& Component::kindName() const { return kind_ ? kind_->name : kUnknownKind; }

bool Component::isActiveAndEnabled() const { return live_; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Scene* s = sceneOf(this);
  if (!s) return;
  if (on) {
    // Until the object is active and awoken_ is set, only the flag is kept and the scene is not
    // told.
    if (owner_->activeInHierarchy() && awoken_ && !destroyQueued_) s->enable(this);
  } else {
    s->disable(this);
  }
}

void Component::setUpdateRate(int every, uint32_t phase) {
  // Clamped first, so both values fit a byte and the modulo never divides by zero: every 300
  // becomes 255, every 0 becomes 1, and phase 7 at every 4 becomes 3.
  const auto e = static_cast<uint8_t>(every < 1 ? 1 : every > 255 ? 255 : every);
  const auto p = static_cast<uint8_t>(phase % e);
  // Compared with the rate asked for, not the one in effect, so going back from a waiting 4 to a
  // current 1 still counts as a change.
  if (e == wantEvery_ && p == wantPhase_) return;
  wantEvery_ = e;
  wantPhase_ = p;
  // A kind nothing steps has no rate to keep in step: it takes the new one at once.
  constexpr uint32_t stepped = CbUpdate | CbFixedUpdate | CbLateUpdate | CbRateChanged;
  Scene* s = kind_ && (kind_->callbacks & stepped) ? sceneOf(this) : nullptr;
  if (s) {
    s->queueRate(this);
  } else {
    updateEvery_ = e;
    updatePhase_ = p;
  }
}

RoutineId Component::startRoutine(std::string_view name, const Arg& arg) {
  const RoutineInfo* r = kind_ ? kind_->routine(name) : nullptr;
  if (!r) {
    log::error((owner_ ? owner_->path() : std::string("?")) + ": " + kindName() + " has no routine \"" +
               std::string(name) + "\"");
    return {};
  }
  Routine routine;
  try {
    routine = r->start(this, arg);
  } catch (const std::exception& e) {
    log::error(kindName() + "." + std::string(name) + ": " + e.what());
    return {};
  }
  // Whether the component is live is tested only in the overload below, so a refused routine has
  // already been created and is dropped there.
  return startRoutine(std::move(routine), name);
}

RoutineId Component::startRoutine(Routine routine, std::string_view name) {
  Scene* s = sceneOf(this);
  if (!s || !live_) {
    // Same rule as stopping: a routine cannot outlive a disabled owner, so none starts on one.
    log::warn((owner_ ? owner_->path() : std::string("?")) + ": routine \"" + std::string(name) +
              "\" not started: its " + kindName() + " is not active");
    return {};
  }
  return s->routines().start(this, name.empty() ? nullptr : internName(name), std::move(routine));
}

void Component::stopRoutine(std::string_view name) {
  if (Scene* s = sceneOf(this)) s->routines().stop(this, name);
}

void Component::stopRoutine(RoutineId id) {
  if (Scene* s = sceneOf(this)) s->routines().stop(id);
}

void Component::stopAllRoutines() {
  if (Scene* s = sceneOf(this)) s->routines().stopAll(this);
}

uint64_t Component::invoke(std::string_view method, float delay, const Arg& arg) {
  Scene* s = sceneOf(this);
  return s ? s->delayed().schedule(this, method, delay, 0, arg) : 0;
}

uint64_t Component::invokeRepeating(std::string_view method, float delay, float rate) {
  Scene* s = sceneOf(this);
  // A rate of zero or less means a single call. With delay 2 and rate 0.5 the calls fall due 2,
  // 2.5 and 3 seconds from now, and so on.
  return s ? s->delayed().schedule(this, method, delay, rate > 0 ? rate : 0, {}) : 0;
}

void Component::cancelInvoke(std::string_view method) {
  if (Scene* s = sceneOf(this)) s->delayed().cancel(this, method);
}

void Component::cancelInvoke() {
  if (Scene* s = sceneOf(this)) s->delayed().cancelAll(this);
}

bool Component::isInvoking(std::string_view method) const {
  Scene* s = sceneOf(this);
  return s && s->delayed().pending(this, method);
}

bool Component::callMethod(std::string_view name, const Arg& arg) {
  const MethodInfo* m = kind_ ? kind_->method(name) : nullptr;
  if (!m) {
    log::error((owner_ ? owner_->path() : std::string("?")) + ": " + kindName() + " has no method \"" +
               std::string(name) + "\"");
    return false;
  }
  // A method that throws counts as a failed call: it is reported, through the scene if there is
  // one, and the caller gets false.
  try {
    m->invoke(this, arg);
  } catch (const std::exception& e) {
    if (Scene* s = sceneOf(this)) {
      s->logFailure(this, m->name, e.what());
    } else {
      log::error(kindName() + "." + m->name + ": " + e.what());
    }
    return false;
  }
  return true;
}

}  // namespace eng
