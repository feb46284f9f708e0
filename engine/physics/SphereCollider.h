#pragma once
#include "engine/physics/Collider.h"

namespace eng {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // scaled by the object's largest scale axis

  float getRadius() const { return radius; }
  // Takes effect at the next physics step (also when `radius` is written directly).
  void setRadius(float r) { radius = r; }

  ShapeDesc shapeDesc() const override;
};

}  // namespace eng
