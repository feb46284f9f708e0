#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// A drinking place that vanishes for a while once used and then comes back.
class water_barrel : public eng::Component {
 public:
  int time = 30;
  bool enable = true;
  bool global_water = false;

  void Use();
  eng::Routine wait();

 private:
  // Its look (model parts, world sprites and text) and its colliders, kept, only switched.
  void SetPresent(bool on);
};
