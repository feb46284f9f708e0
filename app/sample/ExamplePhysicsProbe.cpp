/*
 * Queries the physics world below and around its object on each step. Every answer field is
 * written each time, so together they describe the latest step only.
 */
#include "app/sample/ExamplePhysicsProbe.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

TIDEMAW_COMPONENT(ExamplePhysicsProbe) {
  d.field("mask", &ExamplePhysicsProbe::mask);
  d.field("maxDistance", &ExamplePhysicsProbe::maxDistance);
  d.field("nearRadius", &ExamplePhysicsProbe::nearRadius);
  d.field("hit", &ExamplePhysicsProbe::hit);
  d.field("ground", &ExamplePhysicsProbe::ground);
  d.field("distance", &ExamplePhysicsProbe::distance);
  d.field("point", &ExamplePhysicsProbe::point);
  d.field("nearby", &ExamplePhysicsProbe::nearby);
}

void ExamplePhysicsProbe::fixedUpdate() {
  const eng::vec3 at = transform().position();
  auto h = eng::Physics::raycast(at, {0, -1, 0}, maxDistance, mask);
  hit = h.has_value();
  // A miss resets ground, distance and point, so nothing from an earlier step lingers. Check hit
  // before reading them, since a distance of 0 can also mean that nothing was found.
  ground = h ? h->gameObject()->path() : "";
  distance = h ? h->distance : 0;
  point = h ? h->point : eng::vec3(0);
  nearby = int(eng::Physics::overlapSphere(at, nearRadius, mask).size());
}
