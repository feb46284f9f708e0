#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class TaskController;

// Leads the mission zone (and so its arrow) to the nearest living entry of a group of animals.
class ZebraArrow : public eng::Component {
 public:
  std::vector<eng::Ref<eng::GameObject>> groupOfBots;
  eng::Ref<TaskController> task;
  std::vector<float> distancesToPlayer;
  int numberOfClosestBot = -1;

  void start() override;
  void update() override;
};
