/*
 * Moves and turns its object at each physics step, scaling both by the step's time so that the
 * speeds hold at any step rate.
 */
#include "app/sample/ExamplePhysicsWalker.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

TIDEMAW_COMPONENT(ExamplePhysicsWalker) {
  d.field("velocity", &ExamplePhysicsWalker::velocity);
  d.field("turnSpeed", &ExamplePhysicsWalker::turnSpeed);
}

void ExamplePhysicsWalker::fixedUpdate() {
  const float dt = eng::Time::deltaTime();
  // World space keeps the path straight while the object turns.
  transform().translate(velocity * dt, eng::Space::World);
  if (turnSpeed != 0) transform().rotate({0, turnSpeed * dt, 0}, eng::Space::World);
}
