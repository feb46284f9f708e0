#pragma once
// Stands in for a UI image in the animation example: clips animate its fill and colour by
// field name, as they would any component's reflected fields.
#include "engine/core/Component.h"

class ExampleAnimBar : public eng::Component {
 public:
  float fillAmount = 1;
  eng::Color color;
};
