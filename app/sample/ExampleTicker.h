#pragma once
// Example kinds for the headless example scene: a ticking routine that raises an event,
// a listener, a blinker on delayed calls, a walker on input axes and a prefab dropper.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class ExampleTicker : public eng::Component {
 public:
  float interval = 0.5f;
  int count = 0;
  std::string prefsKey = "ExampleTicks";

  eng::Event<int> OnTick;

  void start() override;
  eng::Routine cr_Tick();
};
