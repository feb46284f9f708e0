#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class NPCBehaviour;

// The target animal of one mission level: held on its spot until the player comes near, and
// removed from every other level.
//
// Its mission hooks (the mission controller `task`, pointing the mission arrow at the animal,
// and `CompleteMission` when it dies) join when the mission controller lands; until then the
// `task` field is absent and the component only holds the animal and notices its death.
class ConfineBot : public eng::Component {
 public:
  int levelNumber = 0;
  eng::vec3 initialPosition{0, 0, 0};
  float canMoveWhenPlayerCloserThan = 100;
  eng::Ref<NPCBehaviour> bot;

  // Strictly closer than `radius`; false without a player.
  bool PlayerIsNear(float radius) const;

  void start() override;
  void update() override;
};
