#pragma once
// A sandbox animal that ambles in a slow circle over the terrain, so the front end shows walking
// animals before the game's own behaviour is in the scene. Not game logic.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Layers.h"

class SandboxWander : public eng::Component {
 public:
  float speed = 1.2f;     // m/s
  float turnRate = 8;     // degrees per second
  eng::LayerMask groundMask;

  void start() override;
  void fixedUpdate() override;

 private:
  eng::Ref<eng::Animator> animator_;
};
