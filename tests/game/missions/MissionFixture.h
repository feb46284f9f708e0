#pragma once
// The mission controller's fixture (data/m1_controller.json) at a fixed step of 1/8 s, with a
// counter on its OnComplete and helpers to write a mission record.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "game/core/StaticData.h"
#include "game/missions/MissionBox.h"
#include "game/missions/TaskController.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/game/ui/SceneRun.h"

namespace m1 {

inline const std::filesystem::path kData = std::filesystem::path(TIDEMAW_TEST_DATA_DIR) / "../game/missions/data";

inline Task MakeTask(TaskAction action, std::initializer_list<std::pair<const char*, int>> entries, float radius = 0,
                     eng::GameObject* point = nullptr) {
  Task t;
  t.action_req = action;
  for (const auto& [key, value] : entries) {
    auto e = std::make_shared<Task::TaskKeyValuePair>();
    e->task_key = key;
    e->value = value;
    t.task_keys_values.push_back(e);
  }
  t.point = point;
  t.radius = radius;
  t.shortDescription = "short";
  t.description = "long";
  t.reward = 25;
  return t;
}

struct Controller {
  Controller() : run(kData, "m1_controller") {
    StaticData::ResetRunState();
    EXPECT_TRUE(run.ok) << run.error;
    tc = run.get<TaskController>("TaskController");
    spawner = run.get<BotController>("Spawner");
    animal = run.get<NPCBehaviour>("Animal");
    item = run.get<Food>("Item");
    spawner->Init();
  }
  ~Controller() { StaticData::ResetRunState(); }

  // Selects `t` as the running mission the way the play scene does: Init, SetTask, then the
  // win listener.
  void Start(Task t) {
    tc->tasks = {std::move(t)};
    StaticData::MissionLevel = 0;
    tc->Init();
    tc->SetTask(0);
    tc->OnComplete.add([this] { ++wins; });
  }
  eng::GameObject* find(const std::string& path) { return run.find(path); }
  void moveTo(const std::string& body, eng::vec3 p) { run.find(body)->transform().setPosition(p); }
  std::string progress() { return run.get<eng::Text>("Canvas/Box/Progress")->text; }

  f1::SceneRun run;
  TaskController* tc = nullptr;
  BotController* spawner = nullptr;
  NPCBehaviour* animal = nullptr;
  Food* item = nullptr;
  int wins = 0;
};

}  // namespace m1
