/*
 * Passes a body's life cycle on to the physics world: preparing, enabling, disabling and rate
 * changes each look up the current PhysicsModule and do nothing when there is none. Forces take
 * one of two paths, either summed in pendingForce_ for the next step or added to velocity at once.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

TIDEMAW_COMPONENT(Rigidbody) {
  d.field("mass", &Rigidbody::mass);
  d.field("drag", &Rigidbody::drag);
  d.field("angularDrag", &Rigidbody::angularDrag);
  d.field("useGravity", &Rigidbody::useGravity);
  d.field("isKinematic", &Rigidbody::isKinematic);
  d.field("freezeRotationX", &Rigidbody::freezeRotationX);
  d.field("freezeRotationY", &Rigidbody::freezeRotationY);
  d.field("freezeRotationZ", &Rigidbody::freezeRotationZ);
  d.field("velocity", &Rigidbody::velocity);
  d.field("angularVelocity", &Rigidbody::angularVelocity);
  d.field("simplifyFar", &Rigidbody::simplifyFar);
  d.method("SetFreezeRotation", &Rigidbody::setFreezeRotation);
}

void Rigidbody::addForce(vec3 f, ForceMode mode) {
  // One NaN or infinite component would stay in velocity or the pending sum through every later
  // addition, so the whole vector is dropped.
  if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) {
    log::warn(gameObject()->path() + ": Rigidbody.addForce: the force is not finite; ignored");
    return;
  }
  // A zero, negative or non-finite mass counts as 1, which keeps the division below defined.
  const float m = mass > 0 && std::isfinite(mass) ? mass : 1;
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += f;
      break;
    case ForceMode::Acceleration:
      // Stored as a force: 3 m/s² on a mass of 2 adds 6 N.
      pendingForce_ += f * m;
      break;
    case ForceMode::Impulse:
      if (!isKinematic) velocity += f / m;
      break;
    case ForceMode::VelocityChange:
      if (!isKinematic) velocity += f;
      break;
  }
}

bool Rigidbody::isSleeping() const {
  PhysicsModule* m = PhysicsModule::current();
  return m && m->world().sleeping(this);
}

bool Rigidbody::isSimplified() const { return slot_ && slot_->far; }

void Rigidbody::prepare() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().prepare(this);
}

void Rigidbody::onEnable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().add(this);
}

void Rigidbody::onDisable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().remove(this);
}

void Rigidbody::updateRateChanged() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().rateChanged(this);
}

Rigidbody::~Rigidbody() {
  // A disabled body can still own a parked slot, so both pointers must be null before the world
  // can be left alone.
  if (!slot_ && !parked_) return;
  if (PhysicsModule* m = PhysicsModule::current()) {
    m->world().remove(this);
    m->world().forget(this);
  }
}

}  // namespace eng
