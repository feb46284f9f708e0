/*
 * The speed belongs to the animator, not to the state, so onStateExit() has to undo what
 * onStateUpdate() writes.
 */
#include "app/sample/ExampleAnimSpeed.h"

#include "engine/anim/Animator.h"

TIDEMAW_STATE_BEHAVIOUR(ExampleAnimSpeed) {
  d.field("parameter", &ExampleAnimSpeed::parameter);
  d.field("scale", &ExampleAnimSpeed::scale);
}

void ExampleAnimSpeed::onStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo&) {
  // Read again on each update, so a changed parameter takes effect while the state plays: 1.5 with
  // a scale of 2 gives 3.
  animator.speed = animator.getFloat(parameter) * scale;
}

void ExampleAnimSpeed::onStateExit(eng::Animator& animator, const eng::AnimatorStateInfo&) { animator.speed = 1; }
