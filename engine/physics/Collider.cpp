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
  PhysicsModule* m = PhysicsModule::current();
  return m ? m->world().overlapping(this) : std::vector<Collider*>{};
}

void Collider::onEnable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().add(this);
}

void Collider::onDisable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().remove(this);
}

Collider::~Collider() {
  if (!slot_) return;
  if (PhysicsModule* m = PhysicsModule::current()) m->world().remove(this);
}

}  // namespace eng
