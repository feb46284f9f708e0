#include "game/wildlife/NPCAttackSMB.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

TIDEMAW_STATE_BEHAVIOUR(NPCAttackSMB) {}

void NPCAttackSMB::onStateEnter(eng::Animator& animator, const eng::AnimatorStateInfo&) {
  // An object without a relay simply gets no bite: quiet on purpose.
  animator.gameObject()->sendMessage("Method1", {}, true);
}

void NPCAttackSMB::onStateExit(eng::Animator& animator, const eng::AnimatorStateInfo&) {
  animator.resetTrigger("DamageTaken");
}
