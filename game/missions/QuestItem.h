#pragma once
#include "engine/core/Component.h"

class Food;
class NPCBehaviour;

// Makes a hand-placed food or animal a quest object: its meal reaches the mission controller
// (and removes the object), its death reaches the spawner as a spawned animal's would.
class QuestItem : public eng::Component {
 public:
  void start() override;
  void Eaten(Food* food);
  void Died(NPCBehaviour* animal);
};
