/*
 * Once a second compares the player's distance with a fixed range and switches the animal beside
 * it between calm and provoked. start() finds both sides and launches the routine, which skips a
 * round while either is missing.
 */
#include "game/wildlife/NPCAutoBattleRange.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(NPCAutoBattleRange) {
  d.field("agrro_range_sqr", &NPCAutoBattleRange::agrro_range_sqr);
  d.field("linked_npc", &NPCAutoBattleRange::linked_npc);
  d.field("player", &NPCAutoBattleRange::player);
  d.routine("cr_BattleRange", &NPCAutoBattleRange::cr_BattleRange);
}

void NPCAutoBattleRange::start() {
  linked_npc = getComponent<NPCBehaviour>();
  player = PlayerController::Instance();
  if (!linked_npc) eng::log::warn(gameObject()->path() + ": NPCAutoBattleRange without an NPCBehaviour beside it; does nothing");
  startRoutine(cr_BattleRange(), "cr_BattleRange");
}

eng::Routine NPCAutoBattleRange::cr_BattleRange() {
  for (;;) {
    co_await eng::WaitSeconds{1};
    NPCBehaviour* npc = linked_npc.get();
    if (!player) player = PlayerController::Instance();  // a player placed after this animal woke
    PlayerController* pc = player.get();
    if (!npc || !pc) continue;
    const eng::vec3 d = pc->position() - transform().position();
    // Both sides are squares, which saves a root: a range of 20 is stored as 400. A player 12 away
    // along x and 16 along z gives exactly 400 and counts as outside.
    if (glm::dot(d, d) < agrro_range_sqr) {
      // Switching only a calm animal matters: entering Panic again each second would pick a new
      // random heading every time.
      if (npc->Calm()) npc->SetState(npc->coward ? NPCBehaviour::States::Panic : NPCBehaviour::States::Agressive);
    } else if (!npc->Calm()) {
      npc->SetState(NPCBehaviour::States::Idle);
    }
  }
}
