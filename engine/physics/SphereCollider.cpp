/*
 * Registers the sphere collider's fields and fills a ShapeDesc from its current center and radius,
 * with no scale applied here.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_COMPONENT(SphereCollider) {
  d.inherit<Collider>();
  d.field("radius", &SphereCollider::radius);
  d.method("SetRadius", &SphereCollider::setRadius);
}

ShapeDesc SphereCollider::shapeDesc() const {
  ShapeDesc s;
  s.type = ShapeType::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

}  // namespace eng
