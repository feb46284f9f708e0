#pragma once
#include "engine/core/Component.h"

// Keeps its object spinning about its own axes, in degrees per second of game time, so the
// spin stops while the game is paused.
class MyRotation : public eng::Component {
 public:
  float xRotation = 0;
  float yRotation = 0;
  float zRotation = 0;

  void update() override;
};
