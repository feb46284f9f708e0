#pragma once
// Hops whenever it has landed and `every` seconds have passed: writes the body's velocity,
// and learns of each landing from its collision callback (the player's jump works so).
#include "engine/core/Component.h"

class ExamplePhysicsHopper : public eng::Component {
 public:
  float hopSpeed = 4;
  float every = 1;
  int hops = 0;
  int landings = 0;
  bool airborne = true;  // until the first landing

  void fixedUpdate() override;
  void onCollisionEnter(const eng::Collision& collision) override;

 private:
  float wait_ = 0;
};
