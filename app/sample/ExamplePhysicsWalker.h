#pragma once
// Walks by moving its transform directly each physics step, as the player's movement does;
// the body's gravity and contacts still apply.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class ExamplePhysicsWalker : public eng::Component {
 public:
  eng::vec3 velocity{0, 0, 0};  // m/s, world space
  float turnSpeed = 0;          // degrees per second about the vertical axis

  void fixedUpdate() override;
};
