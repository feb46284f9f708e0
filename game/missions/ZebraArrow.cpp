/*
 * Keeps the running mission pointed at the group member closest to the player, measured anew on
 * each update. The choice goes into the controller's current_task, and the controller's object is
 * moved there at once, so the zone need not wait for the follow routine's next one-second tick.
 */
#include "game/missions/ZebraArrow.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "game/missions/TaskController.h"
#include "game/player/PlayerController.h"

TIDEMAW_COMPONENT(ZebraArrow) {
  d.field("groupOfBots", &ZebraArrow::groupOfBots);
  d.field("task", &ZebraArrow::task);
  d.field("distancesToPlayer", &ZebraArrow::distancesToPlayer);
  d.field("numberOfClosestBot", &ZebraArrow::numberOfClosestBot);
}

void ZebraArrow::start() { distancesToPlayer.assign(groupOfBots.size(), 0.f); }

void ZebraArrow::update() {
  if (groupOfBots.empty()) return;
  const PlayerController* player = PlayerController::Instance();
  if (!player) return;
  // The group may have changed size since start. Null entries keep an old distance, but it is
  // never compared, as numberOfClosestBot only names an index measured in this pass.
  distancesToPlayer.resize(groupOfBots.size());
  numberOfClosestBot = -1;
  const eng::vec3 from = player->position();
  for (std::size_t i = 0; i < groupOfBots.size(); ++i) {
    eng::GameObject* bot = groupOfBots[i].get();
    if (!bot) continue;
    const float d = glm::distance(bot->transform().position(), from);
    distancesToPlayer[i] = d;
    // The strict comparison lets the earlier entry win a tie: 8, 5, 5 picks index 1.
    if (numberOfClosestBot == -1 || d < distancesToPlayer[std::size_t(numberOfClosestBot)]) numberOfClosestBot = int(i);
  }
  // Every entry gone: the mission keeps the place it had rather than a missing object.
  if (numberOfClosestBot == -1) return;
  TaskController* t = task.get();
  Task* mission = t ? t->Current_task() : nullptr;
  if (!mission) return;
  eng::GameObject* chosen = groupOfBots[std::size_t(numberOfClosestBot)].get();
  mission->point = chosen;
  t->transform().setPosition(chosen->transform().position());
}
