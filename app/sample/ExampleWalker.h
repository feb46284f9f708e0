/*
 * Moves its object by input axes and counts jump presses.
 */
#pragma once
#include "engine/core/Component.h"

class ExampleWalker : public eng::Component {
 public:
  float speed = 2;
  int jumps = 0;

  void update() override;
  void fixedUpdate() override;
};
