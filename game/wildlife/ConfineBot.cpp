#include "game/wildlife/ConfineBot.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/core/StaticData.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(ConfineBot) {
  d.field("levelNumber", &ConfineBot::levelNumber);
  d.field("initialPosition", &ConfineBot::initialPosition);
  d.field("canMoveWhenPlayerCloserThan", &ConfineBot::canMoveWhenPlayerCloserThan);
  d.field("bot", &ConfineBot::bot);
}

bool ConfineBot::PlayerIsNear(float radius) const {
  const PlayerController* p = PlayerController::Instance();
  return p && glm::distance(transform().position(), p->transform().position()) < radius;
}

void ConfineBot::start() {
  if (levelNumber != StaticData::MissionLevel) {
    eng::destroy(gameObject());
    return;
  }
  bot = getComponent<NPCBehaviour>();
  initialPosition = transform().position();
}

void ConfineBot::update() {
  // Gone at the end of this frame: another level's animal neither moves nor counts.
  if (gameObject()->destroyQueued()) return;
  if (!PlayerIsNear(canMoveWhenPlayerCloserThan)) transform().setPosition(initialPosition);
  if (NPCBehaviour* b = bot.get(); b && b->hp <= 0) {
    bot = nullptr;  // cleared first, so the death counts once
  }
}
