/*
 * Tallies trigger and collision callbacks. All three write lastOther, so it names the partner of
 * whichever callback came last, be it an enter, an exit or a hit.
 */
#include "app/sample/ExamplePhysicsCounter.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

TIDEMAW_COMPONENT(ExamplePhysicsCounter) {
  d.field("enters", &ExamplePhysicsCounter::enters);
  d.field("exits", &ExamplePhysicsCounter::exits);
  d.field("hits", &ExamplePhysicsCounter::hits);
  d.field("lastOther", &ExamplePhysicsCounter::lastOther);
  d.field("lastImpulse", &ExamplePhysicsCounter::lastImpulse);
}

void ExamplePhysicsCounter::onTriggerEnter(eng::Collider* other) {
  ++enters;
  // Kept as text rather than as a pointer, so it can still be read after the other object is gone.
  lastOther = other->gameObject()->path();
}

void ExamplePhysicsCounter::onTriggerExit(eng::Collider* other) {
  ++exits;
  lastOther = other->gameObject()->path();
}

void ExamplePhysicsCounter::onCollisionEnter(const eng::Collision& collision) {
  ++hits;
  lastOther = collision.gameObject->path();
  // Only the size is kept, not the direction: an impulse of (0, 3, 4) gives 5.
  lastImpulse = glm::length(collision.impulse);
}
