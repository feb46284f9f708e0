/*
 * Passes a collider's life cycle and queries on to the world of the current PhysicsModule; with no
 * module, queries come back null or empty and the rest does nothing.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Describe.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

TIDEMAW_COMPONENT(Collider) {
  d.field("isTrigger", &Collider::isTrigger);
  d.field("center", &Collider::center);
}

Rigidbody* Collider::attachedRigidbody() const {
  PhysicsModule* m = PhysicsModule::current();
  return m ? m->world().attachedBody(this) : nullptr;
}

std::vector<Collider*> Collider::overlapping() const {
  std::vector<Collider*> out;
  overlapping(out);
  return out;
}

void Collider::overlapping(std::vector<Collider*>& out) const {
  // Cleared before the module check, so a reused vector holds no stale colliders when no module
  // runs.
  out.clear();
  if (PhysicsModule* m = PhysicsModule::current()) m->world().overlapping(this, out);
}

void Collider::prepare() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().prepare(this);
}

void Collider::onEnable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().add(this);
}

void Collider::onDisable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().remove(this);
}

Collider::~Collider() {
  // With neither a live nor a parked slot the world is not called; a parked slot alone still takes
  // both calls.
  if (!slot_ && !parked_) return;
  if (PhysicsModule* m = PhysicsModule::current()) {
    m->world().remove(this);
    m->world().forget(this);
  }
}

}  // namespace eng
