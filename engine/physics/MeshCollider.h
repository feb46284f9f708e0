#pragma once
// Static triangle geometry (rocks, banks, buildings). On a moving Rigidbody the body is
// driven as kinematic: Bullet cannot simulate a concave mesh.
#include <vector>

#include "engine/physics/Collider.h"

namespace eng {

class MeshCollider : public Collider {
 public:
  std::vector<vec3> vertices;  // in the object's space
  std::vector<int> triangles;  // three vertex indices per triangle

  // Replaces the geometry; the world picks it up at the next step.
  void setMesh(std::vector<vec3> v, std::vector<int> t);
  // Call after editing `vertices` or `triangles` in place.
  void markChanged() { ++version_; }

  ShapeDesc shapeDesc() const override;

 private:
  uint64_t version_ = 0;
};

}  // namespace eng
