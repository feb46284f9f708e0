#pragma once
// A state behaviour of the animation example: while its state plays, the animator's playback
// speed follows a float parameter; leaving the state puts it back to 1.
#include <string>

#include "engine/anim/StateBehaviour.h"

class ExampleAnimSpeed : public eng::StateBehaviour {
 public:
  std::string parameter = "Speed";
  float scale = 1;

  void onStateUpdate(eng::Animator& animator, const eng::AnimatorStateInfo& state) override;
  void onStateExit(eng::Animator& animator, const eng::AnimatorStateInfo& state) override;
};
