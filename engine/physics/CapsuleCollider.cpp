/*
 * Lists the capsule's fields for the component description and packs them, with the inherited
 * centre, into a plain ShapeDesc.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_ENUM(CapsuleAxis, {{"X", CapsuleAxis::X}, {"Y", CapsuleAxis::Y}, {"Z", CapsuleAxis::Z}});

TIDEMAW_COMPONENT(CapsuleCollider) {
  d.inherit<Collider>();
  d.field("radius", &CapsuleCollider::radius);
  d.field("height", &CapsuleCollider::height);
  d.field("direction", &CapsuleCollider::direction);
}

ShapeDesc CapsuleCollider::shapeDesc() const {
  ShapeDesc s;
  s.type = ShapeType::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  // CapsuleAxis counts as ShapeDesc::axis does, so the default Y becomes 1.
  s.axis = int(direction);
  return s;
}

}  // namespace eng
