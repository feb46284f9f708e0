#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

// An older companion component kept for scenes that carry it: `death` gathers its crocodiles
// at a start point after a short wait. Nothing in the game starts it.
class AllayManager : public eng::Component {
 public:
  std::vector<eng::Ref<eng::GameObject>> allys;
  eng::Ref<eng::Transform> StartPos;

  eng::Routine death();
};
