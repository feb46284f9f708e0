#pragma once
#include "engine/core/Component.h"

// Removes its object (and everything under it) in every mission level but its own.
class DestroyIfLevelDoesntMatch : public eng::Component {
 public:
  int levelNumber = 0;
  void start() override;
};
