#pragma once
// An engine module (physics, animation, UI, audio, renderer) hooks into the frame at fixed
// points. The frame: input, then per physics step (fixedStep, fixedUpdate callbacks,
// afterFixedStep), update callbacks, routines and delayed calls, animate, lateUpdate
// callbacks, ui, render, audio, then deferred destroys and a requested scene load.
#include "engine/core/Reflection.h"

namespace eng {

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

}  // namespace eng
