#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider : public Collider {
 public:
  vec3 size{1, 1, 1};  // edge lengths in the object's space

  ShapeDesc shapeDesc() const override;
};

}  // namespace eng
