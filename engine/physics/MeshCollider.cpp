/*
 * Describes triangle geometry to the physics world by address, counts and version, without copying
 * it.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Describe.h"

namespace eng {

TIDEMAW_COMPONENT(MeshCollider) {
  d.inherit<Collider>();
  d.field("vertices", &MeshCollider::vertices);
  d.field("triangles", &MeshCollider::triangles);
}

void MeshCollider::setMesh(std::vector<vec3> v, std::vector<int> t) {
  vertices = std::move(v);
  triangles = std::move(t);
  // Equal counts at a reused address would compare equal; the version tells them apart.
  ++version_;
}

ShapeDesc MeshCollider::shapeDesc() const {
  ShapeDesc s;
  s.type = ShapeType::Mesh;
  s.center = center;
  s.data = vertices.data();
  s.count = vertices.size();
  // Counts indices, not triangles: two triangles give 6.
  s.columns = int(triangles.size());
  s.version = version_;
  return s;
}

}  // namespace eng
