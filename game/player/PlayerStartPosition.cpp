/*
 * Copies a marker's position and rotation onto the object named "Player" in start(), once the
 * mission number matches.
 */
#include "game/player/PlayerStartPosition.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/StaticData.h"

TIDEMAW_COMPONENT(PlayerStartPosition) {
  d.field("startPosition", &PlayerStartPosition::startPosition);
  d.field("levelNumber", &PlayerStartPosition::levelNumber);
  d.field("player", &PlayerStartPosition::player);
}

void PlayerStartPosition::start() {
  if (levelNumber != StaticData::MissionLevel) return;
  // Overwrites whatever the field held, so on a matching mission the scene lookup by name decides
  // which object moves, and a failed lookup leaves it null.
  player = eng::scene().find("Player");
  if (!player || !startPosition) {
    eng::log::warn(gameObject()->path() + ": PlayerStartPosition needs a \"Player\" object and a startPosition; the player stays put");
    return;
  }
  player->transform().setPosition(startPosition->transform().position());
  player->transform().setRotation(startPosition->transform().rotation());
}
