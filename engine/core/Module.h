#pragma once
// An engine module (physics, animation, UI, audio, renderer) hooks into the frame at fixed
// points. The frame: input, then per physics step (fixedStep, fixedUpdate callbacks,
// afterFixedStep), update callbacks, routines and delayed calls, animate, lateUpdate
// callbacks, ui, render, audio, then deferred destroys and a requested scene load.
#include <memory>

#include "engine/core/Reflection.h"

namespace eng {

class Engine;

class Module {
 public:
  virtual ~Module() = default;
  virtual void beginFrame() {}
  virtual void fixedStep() {}
  virtual void afterFixedStep() {}
  virtual void animate() {}
  virtual void ui() {}
  virtual void render() {}
  virtual void audio() {}
  // Around a scene load: the old objects are still there / the new ones have woken.
  virtual void sceneUnloading() {}
  virtual void sceneLoaded(const Json& settings) {}
};

namespace detail {
using ModuleFactory = std::unique_ptr<Module> (*)(Engine&);
// Modules register from static objects; every engine makes one of each, lowest order first.
bool registerModule(const char* name, int order, ModuleFactory make);
struct ModuleEntry {
  const char* name;
  int order;
  ModuleFactory make;
};
std::vector<ModuleEntry> registeredModules();
}  // namespace detail

}  // namespace eng

// TIDEMAW_MODULE(PhysicsModule, 100): the class takes an Engine& in its constructor.
// __COUNTER__, not __LINE__: two files of one unity build may register at the same line.
#define TIDEMAW_MODULE(Type, order) TIDEMAW_MODULE_AT(Type, order, __COUNTER__)
#define TIDEMAW_MODULE_AT(Type, order, n)                                                       \
  [[maybe_unused]] static const bool TIDEMAW_MODULE_CAT(tidemawModule, n) =                     \
      ::eng::detail::registerModule(#Type, order, [](::eng::Engine& e) -> std::unique_ptr<::eng::Module> { \
        return std::make_unique<Type>(e);                                                            \
      })
#define TIDEMAW_MODULE_CAT2(a, b) a##b
#define TIDEMAW_MODULE_CAT(a, b) TIDEMAW_MODULE_CAT2(a, b)
