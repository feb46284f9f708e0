#pragma once
#include "engine/anim/StateBehaviour.h"

// On states whose playback follows the "Speed" parameter (walk and run cycles).
class MotionSpeedSMB : public eng::StateBehaviour {
 public:
  void onStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo& state) override;
  void onStateExit(eng::Animator& animator, const eng::AnimatorStateInfo& state) override;
};
