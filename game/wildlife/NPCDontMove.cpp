/*
 * Compares the animal's distance to the player with a limit on each update and, unless it is under
 * it, writes back the position recorded at start and stops its rigidbody.
 */
#include "game/wildlife/NPCDontMove.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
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

// At exactly the limit (100 by default) the animal is still held.
void NPCDontMove::update() {
  if (!PlayerIsNear(canMoveWhenPlayerCloserThan)) HoldInPlace(*this, initialPosition);
}

// Rotation is left as it is.
void HoldInPlace(eng::Component& animal, eng::vec3 spot) {
  animal.transform().setPosition(spot);
  if (auto* body = animal.getComponent<eng::Rigidbody>()) {
    body->setVelocity({0, 0, 0});
    body->angularVelocity = {0, 0, 0};
  }
}
