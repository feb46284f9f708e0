/*
 * Pins one animal to its starting spot while the player is far away and completes the mission once
 * that animal's hp has run out. start() removes the object on a level other than its own;
 * otherwise it stores the NPCBehaviour and the spot, and update() works from those two each frame.
 */
#include "game/wildlife/ConfineBot.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/StaticData.h"
#include "game/missions/TaskController.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/NPCBehaviour.h"
#include "game/wildlife/NPCDontMove.h"

TIDEMAW_COMPONENT(ConfineBot) {
  d.field("levelNumber", &ConfineBot::levelNumber);
  d.field("initialPosition", &ConfineBot::initialPosition);
  d.field("task", &ConfineBot::task);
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
  // Overwrites whatever the scene stored in the field. It has to be set before the first update(),
  // which holds the animal here, and before the arrow below is aimed at it.
  initialPosition = transform().position();
  if (!bot) eng::log::warn(gameObject()->path() + ": ConfineBot has no NPCBehaviour; its death can never win the mission");
  TaskController* t = task.get();
  if (!t) {
    eng::log::warn(gameObject()->path() + ": ConfineBot has no mission controller (task); it only holds its animal");
    return;
  }
  if (eng::GameObject* arrow = t->arrow.get()) {
    arrow->transform().lookAt(initialPosition);
    arrow->setActive(true);
  }
}

void ConfineBot::update() {
  // Gone at the end of this frame: another level's animal neither moves nor counts.
  if (gameObject()->destroyQueued()) return;
  // Runs before the death check, so the hold depends on distance alone and goes on after the win
  // has cleared bot.
  if (!PlayerIsNear(canMoveWhenPlayerCloserThan)) HoldInPlace(*this, initialPosition);
  if (NPCBehaviour* b = bot.get(); b && b->hp <= 0) {
    bot = nullptr;  // cleared first, so the death wins once
    if (TaskController* t = task.get()) t->CompleteMission();
  }
}
