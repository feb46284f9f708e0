#pragma once
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class NPCBehaviour;
class PlayerController;

// Provokes its animal when the player comes within a fixed range, calms it when the player
// leaves; tested once a second rather than every frame.
class NPCAutoBattleRange : public eng::Component {
 public:
  float agrro_range_sqr = 0;
  eng::Ref<NPCBehaviour> linked_npc;
  eng::Ref<PlayerController> player;

  void start() override;
  eng::Routine cr_BattleRange();
};
