#pragma once
// A perspective camera at its object, looking along +Z. The first live one renders.
#include "engine/core/Component.h"

namespace eng {

class Camera : public Component {
 public:
  float fov = 60;       // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace eng
