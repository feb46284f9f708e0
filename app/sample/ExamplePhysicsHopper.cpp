/*
 * Makes a body hop again and again: fixedUpdate() launches it and sets airborne, and
 * onCollisionEnter() clears the flag. Any new collision counts as a landing, whatever was hit.
 */
#include "app/sample/ExamplePhysicsHopper.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"

TIDEMAW_COMPONENT(ExamplePhysicsHopper) {
  d.field("hopSpeed", &ExamplePhysicsHopper::hopSpeed);
  d.field("every", &ExamplePhysicsHopper::every);
  d.field("hops", &ExamplePhysicsHopper::hops);
  d.field("landings", &ExamplePhysicsHopper::landings);
  d.field("airborne", &ExamplePhysicsHopper::airborne);
}

void ExamplePhysicsHopper::fixedUpdate() {
  wait_ -= eng::Time::deltaTime();
  auto* rb = getComponent<eng::Rigidbody>();
  // wait_ runs from the launch, not the landing: with every at 1, a hop that lands after 0.8
  // seconds waits about 0.2 more.
  if (airborne || wait_ > 0 || !rb) return;
  // Adds to the present velocity, so sideways motion is kept.
  rb->setVelocity(rb->getVelocity() + eng::vec3(0, hopSpeed, 0));
  airborne = true;
  wait_ = every;
  ++hops;
}

void ExamplePhysicsHopper::onCollisionEnter(const eng::Collision&) {
  airborne = false;
  ++landings;
}
