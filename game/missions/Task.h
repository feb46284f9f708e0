#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

enum class TaskAction { Eat = 0, Kill = 1, Reach = 2 };

// One mission as the play scene authors it: what counts, how many of each key, an optional
// place with a radius, its texts and its gold.
class Task {
 public:
  // Held by pointer so that a copy of the record counts down the same entries.
  struct TaskKeyValuePair {
    std::string task_key;
    int value = 0;
  };

  TaskAction action_req = TaskAction::Eat;
  std::vector<std::shared_ptr<TaskKeyValuePair>> task_keys_values;
  eng::Ref<eng::GameObject> point;
  float radius = 0;
  std::string shortDescription;
  std::string description;
  int reward = 0;

  bool ZoneReq() const { return point && radius > 0; }
  int TotalReq() const;
  // Shares the entries; the long text gets real line breaks for its authored "\n".
  Task Copy() const;
};
