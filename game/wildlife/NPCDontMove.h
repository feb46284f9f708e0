#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

// Holds a hand-placed animal on its spot until the player comes near.
class NPCDontMove : public eng::Component {
 public:
  eng::vec3 initialPosition{0, 0, 0};
  float canMoveWhenPlayerCloserThan = 100;

  // Strictly closer than `radius`; false without a player.
  bool PlayerIsNear(float radius) const;

  void start() override;
  void update() override;
};

// Puts a held animal back on its spot. Its body's velocity goes with it: a body put back every
// frame above the ground would otherwise gather the fall of every frame it was held, and be
// let go at that speed, through the terrain, when the player comes near.
void HoldInPlace(eng::Component& animal, eng::vec3 spot);
