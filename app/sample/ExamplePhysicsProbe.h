#pragma once
// Each physics step, casts a ray straight down and counts what is near, and keeps the
// answers as fields for the dump.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

class ExamplePhysicsProbe : public eng::Component {
 public:
  eng::LayerMask mask;
  float maxDistance = 100;
  float nearRadius = 3;
  bool hit = false;
  std::string ground;
  float distance = 0;
  eng::vec3 point{0, 0, 0};
  int nearby = 0;

  void fixedUpdate() override;
};
