#pragma once
#include "engine/physics/Collider.h"

namespace eng {

enum class CapsuleAxis { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;  // end to end, caps included; never less than the diameter
  CapsuleAxis direction = CapsuleAxis::Y;

  ShapeDesc shapeDesc() const override;
};

}  // namespace eng
