#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class NPCBehaviour;
class TaskController;

// The target animal of one mission level: held on its spot until the player comes near,
// pointed at by the mission arrow, and the mission is won when it dies. Removed from every
// other level.
class ConfineBot : public eng::Component {
 public:
  int levelNumber = 0;
  eng::vec3 initialPosition{0, 0, 0};
  eng::Ref<TaskController> task;
  float canMoveWhenPlayerCloserThan = 100;
  eng::Ref<NPCBehaviour> bot;

  // Strictly closer than `radius`; false without a player.
  bool PlayerIsNear(float radius) const;

  void start() override;
  void update() override;
};
