#include "app/sample/SandboxWander.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

TIDEMAW_COMPONENT(SandboxWander) {
  d.field("speed", &SandboxWander::speed);
  d.field("turnRate", &SandboxWander::turnRate);
  d.field("groundMask", &SandboxWander::groundMask);
}

void SandboxWander::start() {
  animator_ = gameObject()->getComponentInChildren<eng::Animator>();
  // The animal controllers walk while "Idle" is off, at the pace of "GroundSpeed".
  if (eng::Animator* a = animator_.get(); a && a->hasParameter("Idle")) a->setBool("Idle", false);
  if (eng::Animator* a = animator_.get(); a && a->hasParameter("GroundSpeed")) a->setFloat("GroundSpeed", speed);
  if (eng::Animator* a = animator_.get(); a && a->hasParameter("Moving")) a->setBool("Moving", speed != 0);  // the crocodiles'
}

void SandboxWander::fixedUpdate() {
  const float dt = eng::Time::deltaTime();
  eng::Transform& t = transform();
  t.rotate({0, turnRate * dt, 0}, eng::Space::World);
  eng::vec3 p = t.position() + t.forward() * (speed * dt);
  // Keep the feet on the ground: the terrain is hilly.
  if (auto hit = eng::Physics::raycast(p + eng::vec3(0, 20, 0), {0, -1, 0}, 60, groundMask)) p.y = hit->point.y;
  t.setPosition(p);
}
