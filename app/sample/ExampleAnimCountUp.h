#pragma once
// The banner of the animation example: its animation's event starts a count-up that runs on
// frame time, so it goes on while the game is paused.
#include "engine/core/Component.h"

class ExampleAnimCountUp : public eng::Component {
 public:
  int reward = 100;
  float duration = 0.5f;  // real seconds
  int shown = 0;

  void AE_ShowMoney();
  eng::Routine cr_Count();
};
