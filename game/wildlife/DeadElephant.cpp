#include "game/wildlife/DeadElephant.h"

#include "engine/anim/Animator.h"
#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(DeadElephant) {}

void DeadElephant::start() {
  NPCBehaviour* npc = getComponent<NPCBehaviour>();
  if (!npc) {
    eng::log::warn(gameObject()->path() + ": DeadElephant finds no NPCBehaviour on its object");
    return;
  }
  // An animal not set up yet has no health: the blow is ignored and only the pose is dead.
  npc->TakeDamage(100);
  if (eng::Animator* a = npc->anim.get()) a->play("Death");
}
