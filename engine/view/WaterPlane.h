#pragma once
// A flat, see-through water surface centred on its object, in its XZ plane.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class WaterPlane : public Component {
 public:
  vec2 size{20, 20};  // metres along X and Z
  Color colour{0.16f, 0.42f, 0.5f, 0.75f};

  void onEnable() override;
  void onDisable() override;
};

}  // namespace eng
