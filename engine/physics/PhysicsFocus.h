#pragma once
// Where the physics world is watched from (the player). A Rigidbody with `simplifyFar` that is
// farther than `radius` from every live focus leaves the Bullet world and is moved simply:
// it keeps its velocity, falls under gravity, stands on the terrain's height and is carried by
// direct moves, but meets nothing and no query sees it. Within `radius` of a focus it is put
// back, where it was and as fast as it was going. Without a focus every body is simulated.
#include "engine/core/Component.h"

namespace eng {

class PhysicsFocus : public Component {
 public:
  float radius = 40;  // metres

  void onEnable() override;
  void onDisable() override;
};

}  // namespace eng
