/*
 * Lists the component as a focus of the physics world while it is enabled; without a live physics
 * module, both callbacks do nothing.
 */
#include "engine/physics/PhysicsFocus.h"

#include "engine/core/Describe.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

TIDEMAW_COMPONENT(PhysicsFocus) { d.field("radius", &PhysicsFocus::radius); }

void PhysicsFocus::onEnable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().addFocus(this);
}

void PhysicsFocus::onDisable() {
  if (PhysicsModule* m = PhysicsModule::current()) m->world().removeFocus(this);
}

}  // namespace eng
