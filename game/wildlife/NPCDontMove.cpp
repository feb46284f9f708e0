#include "game/wildlife/NPCDontMove.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "game/player/PlayerController.h"

TIDEMAW_COMPONENT(NPCDontMove) {
  d.field("initialPosition", &NPCDontMove::initialPosition);
  d.field("canMoveWhenPlayerCloserThan", &NPCDontMove::canMoveWhenPlayerCloserThan);
}

bool NPCDontMove::PlayerIsNear(float radius) const {
  const PlayerController* p = PlayerController::Instance();
  return p && glm::distance(transform().position(), p->transform().position()) < radius;
}

void NPCDontMove::start() { initialPosition = transform().position(); }

void NPCDontMove::update() {
  if (!PlayerIsNear(canMoveWhenPlayerCloserThan)) transform().setPosition(initialPosition);
}
