#pragma once
// The live world: root objects of the loaded scene plus those kept across loads, the
// callback lists, routines, delayed calls and the end-of-frame destroy queue.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/DelayedCalls.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace eng {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }

  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Copies an object and its children; references inside the copy point into the copy.
  GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject* instantiate(const GameObject& original, vec3 position, quat rotation, GameObject* parent = nullptr);
  // Destroyed at the end of the frame: onDisable and onDestroy run then, and refs go null.
  void destroy(GameObject* go);
  void destroy(Component* c);
  // Moves a root object (or the root above it) into the set that survives scene loads.
  void keepAcrossLoads(GameObject* go);

  std::span<const std::unique_ptr<GameObject>> roots() const { return roots_; }
  // "Root/Child": inactive objects included.
  GameObject* findByPath(std::string_view path) const;
  // First active object with this name (or this path), in scene order.
  GameObject* find(std::string_view nameOrPath) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  template <class T> T* findComponent(bool includeInactive = false) const;
  template <class T> std::vector<T*> findComponents(bool includeInactive = false) const;

  RoutineScheduler& routines() { return routines_; }
  DelayedCalls& delayed() { return delayed_; }

  // ---- engine side ----
  // Takes a built, detached tree into the world and runs awake / onEnable over it.
  GameObject* adopt(std::unique_ptr<GameObject> root, GameObject* parent = nullptr);
  // Replaces every object not kept across loads with `roots`, as one scene named `name`.
  void replace(std::string name, std::vector<std::unique_ptr<GameObject>> roots);
  void runStarts();
  void dispatch(Callback which);
  // At a frame's start: the update rates asked for during the last one take effect.
  void applyRates();
  void tickRoutines();
  void flushDestroyed();
  void clear();
  std::size_t objectCount() const;

  // Calls one engine callback with failures logged once per component and callback.
  void guarded(Component* c, void (Component::*fn)(), const char* what);
  void logFailure(Component* c, std::string_view what, std::string_view message);

 private:
  friend class GameObject;
  friend class Component;

  void registerComponent(Component* c);
  void prepare(GameObject* go);  // prepare, once each, for a newly adopted subtree
  void prepare(Component* c);
  void wake(GameObject* go);  // awake + onEnable for a newly adopted subtree
  void enable(Component* c);
  void disable(Component* c);
  void setActiveTree(GameObject* go, bool parentActive);
  void destroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components);

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  // A frame callback's list entry carries whether the component runs (live and started)
  // beside the pointer: the loop reads the list front to back and touches only the
  // components it calls, not every listed one (pooled, switched-off and disabled ones).
  // A component on a reduced rate (Component::setUpdateRate) keeps the time it skipped here,
  // so a skipped call touches only the list.
  struct DispatchEntry {
    Component* component;
    const GameObject* object;  // its owner, asked for ahead with the component
    float owed;  // game time since its last call, while on a reduced rate
    bool runs;
    uint8_t every, phase;
  };
  void setRuns(Component* c);  // after live_ or started_ changed
  void queueRate(Component* c);
  std::vector<Ref<Component>> rateQueue_;
  std::size_t stepped_ = 0;  // components ever registered that a rate applies to
  uint64_t fixedTicks_ = 0;  // physics steps dispatched: the count a fixed rate goes by
  std::vector<DispatchEntry> lists_[3];  // update, fixed, late: creation order
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<Object>> destroyQueue_;
  std::set<std::pair<uint64_t, std::string>> failures_;
  uint64_t nextSerial_ = 1;
  bool listsDirty_ = false;
  RoutineScheduler routines_;
  DelayedCalls delayed_;
};

template <class T>
T* Scene::findComponent(bool includeInactive) const {
  for (const auto& r : roots_) {
    if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Scene::findComponents(bool includeInactive) const {
  std::vector<T*> out;
  for (const auto& r : roots_) {
    auto v = r->getComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

}  // namespace eng
