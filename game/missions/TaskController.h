#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/missions/Task.h"

class PopupInfo;
class MissionBox;
class NPCBehaviour;
class Food;

// Runs the one mission of a play-scene load: counts matching kills and meals down on a copy
// of the level's record, keeps the mission box and the arrow up to date, and raises OnComplete
// when the mission is won. Its own sphere trigger is the mission zone.
class TaskController : public eng::Component {
 public:
  eng::Event<> OnComplete;
  std::vector<Task> tasks;
  eng::Ref<PopupInfo> popup;
  eng::Ref<MissionBox> task_box;
  eng::Ref<eng::GameObject> arrow;
  std::vector<eng::Ref<eng::GameObject>> questList;
  eng::vec3 tmpVect3{0, 0, 0};
  std::shared_ptr<Task> current_task;
  int total_req = 0;
  bool correct_zone = false;

  // The running mission; null before SetTask or when the level has no record.
  Task* Current_task() const { return current_task.get(); }
  // Won in this scene load: OnComplete was raised and will not be raised again.
  bool Won() const { return won_; }

  void Init();
  void SetTask(int ID);
  void Progress();
  void ItemEated(Food* obj);
  void CompleteMission();
  // The spawner's animals: a death counts for Kill missions, an eaten corpse for Eat.
  void BotKilled(NPCBehaviour* bot);
  void BotEated(NPCBehaviour* bot);
  eng::Routine cr_FollowDestination();
  // Turns an arrow to look at a point with its pitch forced to 60 degrees (looking down).
  static eng::vec3 ArrowAngles(eng::GameObject& arrow, eng::vec3 target);

  void start() override;
  void update() override;
  void onTriggerEnter(eng::Collider* other) override;
  void onTriggerExit(eng::Collider* other) override;

 private:
  void Count(TaskAction action, const std::vector<std::string>& keys);
  void Win();
  bool won_ = false;
  bool followOwed_ = false;  // SetTask ran before this component was live
};
