/*
 * Copies the "Speed" parameter into the animator's playback speed on each state update and
 * restores 1 on exit.
 */
#include "game/wildlife/MotionSpeedSMB.h"

#include "engine/anim/Animator.h"

TIDEMAW_STATE_BEHAVIOUR(MotionSpeedSMB) {}

void MotionSpeedSMB::onStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo&) {
  animator.speed = animator.getFloat("Speed");
}

void MotionSpeedSMB::onStateExit(eng::Animator& animator, const eng::AnimatorStateInfo&) { animator.speed = 1; }
