/*
 * Describes the box collider's fields, inherited ones included, and packs its centre and size into
 * a shape description.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_COMPONENT(BoxCollider) {
  d.inherit<Collider>();
  d.field("size", &BoxCollider::size);
}

ShapeDesc BoxCollider::shapeDesc() const {
  ShapeDesc s;
  s.type = ShapeType::Box;
  s.center = center;
  s.size = size;
  return s;
}

}  // namespace eng
