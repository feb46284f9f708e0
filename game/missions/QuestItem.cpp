/*
 * Subscribes at start to the eating and death events of the components beside it, and passes them
 * on to the mission controller and the spawner.
 */
#include "game/missions/QuestItem.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/core/MainConroller.h"
#include "game/missions/TaskController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(QuestItem) {}

void QuestItem::start() {
  Food* food = getComponent<Food>();  // an animal is a Food as well
  if (food) food->OnEat.add(this, &QuestItem::Eaten);
  if (auto* animal = getComponent<NPCBehaviour>()) {
    animal->Init();  // placed by hand: the spawner never set it up
    animal->OnDeath.add(this, &QuestItem::Died);
  } else if (!food) {
    eng::log::warn(gameObject()->path() + ": QuestItem has no Food or NPCBehaviour beside it; it does nothing");
  }
}

void QuestItem::Eaten(Food* food) {
  MainConroller* main = MainConroller::Instance.get();
  // Reported before the object is destroyed, because the food belongs to it; with no controller
  // the meal goes unreported but the object still goes.
  if (TaskController* task = main ? main->task_controller.get() : nullptr) task->ItemEated(food);
  eng::destroy(gameObject());
}

void QuestItem::Died(NPCBehaviour* animal) {
  // Only passes the death on; unlike a meal, it does not destroy the object here.
  if (BotController* spawner = BotController::Instance.get()) spawner->OnNPCDie(animal);
}
