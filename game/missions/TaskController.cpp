/*
 * Carries one mission from its record to a single OnComplete. Init switches on the level's quest
 * group and listens to the spawner; SetTask copies a record, fills the box and popup and places
 * the zone. Deaths and meals then go through Count, which lowers an entry and calls Progress, and
 * Progress calls Win when nothing is left. A reach mission wins from onTriggerEnter instead, and
 * CompleteMission goes straight to Win. While current_task is null, kills and meals are ignored.
 */
#include "game/missions/TaskController.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/SphereCollider.h"
#include "game/core/StaticData.h"
#include "game/missions/MissionBox.h"
#include "game/ui/PopupInfo.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/NPCBehaviour.h"

TIDEMAW_COMPONENT(TaskController) {
  d.field("tasks", &TaskController::tasks);
  d.field("popup", &TaskController::popup);
  d.field("task_box", &TaskController::task_box);
  d.field("arrow", &TaskController::arrow);
  d.field("questList", &TaskController::questList);
  d.field("tmpVect3", &TaskController::tmpVect3);
  d.field("current_task", &TaskController::current_task);
  d.field("total_req", &TaskController::total_req);
  d.field("correct_zone", &TaskController::correct_zone);
  d.method("Init", &TaskController::Init);
  d.method("SetTask", &TaskController::SetTask);
  d.method("Progress", &TaskController::Progress);
  d.method("CompleteMission", &TaskController::CompleteMission);
  d.routine("cr_FollowDestination", &TaskController::cr_FollowDestination);
}

namespace {
constexpr float kArrowPitch = 60;
}

void TaskController::Init() {
  const int level = StaticData::MissionLevel;
  if (level >= 0 && level < int(questList.size())) {
    if (questList[std::size_t(level)]) questList[std::size_t(level)]->setActive(true);
  } else {
    eng::log::warn(gameObject()->path() + ": TaskController has no quest group for mission level " + std::to_string(level));
  }
  // The spawner is looked up only here, so its Instance has to be set before Init runs. Without
  // it, meals passed to ItemEated can still count.
  if (BotController* spawner = BotController::Instance.get()) {
    spawner->OnDeath.add(this, &TaskController::BotKilled);
    spawner->OnEated.add(this, &TaskController::BotEated);
  } else {
    eng::log::warn(gameObject()->path() + ": TaskController found no spawner; kills and meals of its animals do not count");
  }
}

void TaskController::SetTask(int ID) {
  if (ID < 0 || ID >= int(tasks.size())) {
    eng::log::warn(gameObject()->path() + ": TaskController has no mission record " + std::to_string(ID) + "; no mission runs");
    // A bad ID also ends a mission set earlier, whose counts would otherwise go on.
    current_task = nullptr;
    return;
  }
  // Working on a copy lets ZebraArrow repoint the running mission without changing the place in
  // the authored record.
  current_task = std::make_shared<Task>(tasks[std::size_t(ID)].Copy());
  // The starting total is kept because Progress compares it with what is left: 5 at the start and
  // 3 left shows 2 of 5.
  total_req = current_task->TotalReq();
  if (task_box) task_box->SetText(current_task->shortDescription);
  if (current_task->action_req == TaskAction::Reach) {
    if (task_box) task_box->HideProgress();
  } else {
    // Draws the starting count. A record with nothing to count is won right here, provided
    // OnComplete already has a listener.
    Progress();
  }
  if (current_task->ZoneReq()) {
    if (auto* zone = getComponent<eng::SphereCollider>()) zone->setRadius(current_task->radius);
    else eng::log::warn(gameObject()->path() + ": TaskController has no sphere trigger; its mission zone is never entered");
    transform().setPosition(current_task->point->transform().position());
    // Routines start only on a live component, so an early SetTask sets a flag and start()
    // launches the follow routine later.
    if (isActiveAndEnabled()) startRoutine("cr_FollowDestination");
    else followOwed_ = true;
    if (arrow) arrow->setActive(true);
  }
  if (current_task->point) current_task->point->setActive(true);
  if (popup) popup->Show(current_task->description);
}

void TaskController::Progress() {
  if (!current_task) return;
  const int remaining = current_task->TotalReq();
  if (task_box) task_box->SetProgress(total_req - remaining, total_req);
  if (remaining == 0) Win();
}

// Takes one off the first entry whose key is in keys, if that entry is above 0 and the player is
// in the zone where one is required. One animal lowers at most one entry: with entries "a" at 0
// and "b" at 3, an animal carrying both keys matches "a" first and counts for nothing.
void TaskController::Count(TaskAction action, const std::vector<std::string>& keys) {
  Task* t = current_task.get();
  if (!t || t->action_req != action) return;
  for (const auto& entry : t->task_keys_values) {
    if (!entry || std::find(keys.begin(), keys.end(), entry->task_key) == keys.end()) continue;
    // Only the first matching entry is considered, whether or not it still counts.
    if (entry->value > 0 && (!t->ZoneReq() || correct_zone)) {
      --entry->value;
      Progress();
    }
    return;
  }
}

void TaskController::BotKilled(NPCBehaviour* bot) {
  if (bot) Count(TaskAction::Kill, bot->task_keys);
}

void TaskController::BotEated(NPCBehaviour* bot) {
  if (bot) Count(TaskAction::Eat, bot->task_keys);
}

void TaskController::ItemEated(Food* obj) {
  if (obj) Count(TaskAction::Eat, obj->task_keys);
}

void TaskController::CompleteMission() { Win(); }

// One win per scene load: a second entry into a reach zone, a timer running out after the
// count did, or a held animal dying after a counted win would otherwise pay twice.
void TaskController::Win() {
  // With no listener the win is dropped before won_ is set, so a later call can still win.
  if (won_ || OnComplete.count() == 0) return;
  won_ = true;
  OnComplete.raise();
}

// lookAt supplies the heading and only the pitch is overwritten, so the target's height does not
// tilt the arrow. Returns the angles it wrote.
eng::vec3 TaskController::ArrowAngles(eng::GameObject& arrow, eng::vec3 target) {
  eng::Transform& t = arrow.transform();
  t.lookAt(target);
  eng::vec3 e = t.eulerAngles();
  e.x = kArrowPitch;
  t.setEulerAngles(e);
  return e;
}

void TaskController::start() {
  if (followOwed_) startRoutine("cr_FollowDestination");
  followOwed_ = false;
}

void TaskController::update() {
  if (!current_task || !current_task->ZoneReq() || !arrow) return;
  tmpVect3 = ArrowAngles(*arrow, transform().position());
}

// Reads current_task again after each wait, since SetTask may have replaced or cleared it
// meanwhile. The zone trails a moving point by up to about a second, and the arrow is hidden while
// the player stands inside.
eng::Routine TaskController::cr_FollowDestination() {
  for (;;) {
    co_await eng::WaitSeconds{1};
    Task* t = current_task.get();
    if (t && t->point) transform().setPosition(t->point->transform().position());
    if (arrow) arrow->setActive(t && t->ZoneReq() && !correct_zone);
  }
}

void TaskController::onTriggerEnter(eng::Collider* other) {
  if (!other || other->gameObject()->tag() != "Player") return;
  // Set whatever the mission's action is, because Count reads it for kills and meals too; a reach
  // mission is won by the entry itself.
  correct_zone = true;
  if (current_task && current_task->action_req == TaskAction::Reach) Win();
}

void TaskController::onTriggerExit(eng::Collider* other) {
  if (!other || other->gameObject()->tag() != "Player") return;
  correct_zone = false;
}
