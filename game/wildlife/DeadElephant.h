#pragma once
#include "engine/core/Component.h"

// Makes a hand-placed animal start out dead: a blow of 100 and the "Death" animation.
class DeadElephant : public eng::Component {
 public:
  void start() override;
};
