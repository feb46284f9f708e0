#pragma once
#include "engine/anim/StateBehaviour.h"

// On an animal's attack state: entering it lands the bite through the object's relay, leaving
// it drops a hit that arrived during the attack.
class NPCAttackSMB : public eng::StateBehaviour {
 public:
  void onStateEnter(eng::Animator& animator, const eng::AnimatorStateInfo& state) override;
  void onStateExit(eng::Animator& animator, const eng::AnimatorStateInfo& state) override;
};
