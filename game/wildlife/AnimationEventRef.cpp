#include "game/wildlife/AnimationEventRef.h"

#include "engine/core/Describe.h"

TIDEMAW_COMPONENT(AnimationEventRef) {
  d.field("_methods", &AnimationEventRef::_methods);
  d.method("Method1", &AnimationEventRef::Method1);
  d.method("Method2", &AnimationEventRef::Method2);
  d.method("Method3", &AnimationEventRef::Method3);
  d.method("Method4", &AnimationEventRef::Method4);
  d.method("Method5", &AnimationEventRef::Method5);
  d.method("Method6", &AnimationEventRef::Method6);
}

void AnimationEventRef::Init(std::vector<Callback> callbacks) {
  // Each spawn registers afresh, so callbacks never pile up.
  MethodsToCall = std::move(callbacks);
  _methods.clear();
  for (const Callback& c : MethodsToCall) _methods.push_back(c.name);
}

void AnimationEventRef::Call(std::size_t i) {
  if (i >= MethodsToCall.size() || !MethodsToCall[i].fn) return;
  // A copy: the callback may register new ones (a respawn) while it runs.
  std::function<void()> fn = MethodsToCall[i].fn;
  fn();
}
