#pragma once
// The base of every component kind. The engine calls, in this order of life: prepare (once,
// as its object enters a scene, active or not), awake (once, when first active, after
// scene-data fields are set), onEnable, start (before the first
// frame it runs in), update / fixedUpdate / lateUpdate, onDisable, onDestroy. Only the
// frame callbacks a kind overrides are scheduled for it.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Scene;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return owner_; }
  Transform& transform() const;
  const ComponentKind* kind() const { return kind_; }
  const std::string& kindName() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;

  template <class T> T* getComponent() const;
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  template <class T> T* getComponentInParent() const;

  // Routines: started by a registered name or from a call; stopped with their owner.
  RoutineId startRoutine(std::string_view name, const Arg& arg = {});
  RoutineId startRoutine(Routine routine, std::string_view name = {});
  void stopRoutine(std::string_view name);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // Delayed calls of a registered method by name, in game time. They outlive a disable
  // but not a destroy.
  uint64_t invoke(std::string_view method, float delay, const Arg& arg = {});
  uint64_t invokeRepeating(std::string_view method, float delay, float rate);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;

  // Calls a registered method now; false (and a log line) when it has none by that name.
  bool callMethod(std::string_view name, const Arg& arg = {});

  // Frame callbacks (update, fixedUpdate, lateUpdate; an animator's step) every `every`-th
  // frame or physics step instead of each (1 to 255), on those where (count + phase) is a
  // multiple of `every`; a call's Time::deltaTime() is all the time since the last one. For
  // work nobody sees that may run coarser (FarUpdate). Takes effect from the next frame, so
  // one frame's callbacks always run at one rate.
  void setUpdateRate(int every, uint32_t phase = 0);
  int updateEvery() const { return updateEvery_; }
  int updatePhase() const { return updatePhase_; }
  uint64_t serial() const { return serial_; }  // creation order in its scene: the order of callbacks

  // Engine callbacks, public so kinds can be driven by tools; game code does not call them.
  // prepare: the one-off work an instance needs before it is ever used (building parts,
  // sizing lists), done as it is loaded or copied so that switching a pooled object on in
  // the middle of play allocates nothing. It must not depend on being active; most kinds
  // have none.
  virtual void prepare() {}
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Contacts, from the physics module, to every live component of the objects involved.
  virtual void onTriggerEnter(Collider* other) {}
  virtual void onTriggerExit(Collider* other) {}
  virtual void onCollisionEnter(const Collision& collision) {}
  // The rate set by setUpdateRate now holds (at a frame's start): for a kind a module steps.
  virtual void updateRateChanged() {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class RoutineScheduler;
  friend struct ComponentAccess;

  GameObject* owner_ = nullptr;
  const ComponentKind* kind_ = nullptr;
  uint64_t serial_ = 0;        // creation order: the order of callbacks
  uint32_t routineCount_ = 0;  // lets stop-all skip the scheduler for most components
  // Where the scene's update, fixed and late lists hold it (kNotListed when they do not), so
  // the flag each entry carries beside the pointer is set without a search.
  static constexpr uint32_t kNotListed = ~0u;
  uint32_t dispatchSlot_[3] = {kNotListed, kNotListed, kNotListed};
  uint8_t updateEvery_ = 1, updatePhase_ = 0;  // in effect
  uint8_t wantEvery_ = 1, wantPhase_ = 0;      // asked for, from the next frame
  bool rateQueued_ = false;
  bool enabled_ = true;
  bool prepared_ = false;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;      // enabled, active in hierarchy and awoken: callbacks run
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  bool dying_ = false;  // in the batch being destroyed now
};

}  // namespace eng

namespace eng::detail {

// Whether a frame or step count is one a rate of `every` (at least 2) with `phase` runs on; the
// rates in use are mostly powers of two, which need no division.
inline bool dueAt(uint64_t tick, uint32_t every, uint32_t phase) {
  return (every & (every - 1)) == 0 ? ((tick + phase) & (every - 1)) == 0 : (tick + phase) % every == 0;
}

// Which frame callbacks T (or a class between it and Component) overrides. A member
// pointer names the class that declared the function, so this needs no instance.
template <class T>
uint32_t callbackMask() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= CbUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) m |= CbFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= CbLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::updateRateChanged), void (Component::*)()>) m |= CbRateChanged;
  return m;
}

template <class T>
auto factory() -> std::unique_ptr<Component> (*)() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return nullptr;
  } else {
    return []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  }
}

}  // namespace eng::detail
