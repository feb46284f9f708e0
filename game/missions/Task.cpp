/*
 * Registers the task types and their fields under text names, adds up the required amounts, and
 * makes copies with line breaks expanded in the description.
 */
#include "game/missions/Task.h"

#include "engine/core/Describe.h"

TIDEMAW_ENUM(TaskAction, {{"Eat", TaskAction::Eat}, {"Kill", TaskAction::Kill}, {"Reach", TaskAction::Reach}});

TIDEMAW_RECORD(Task::TaskKeyValuePair) {
  d.field("task_key", &Task::TaskKeyValuePair::task_key);
  d.field("value", &Task::TaskKeyValuePair::value);
}

TIDEMAW_RECORD(Task) {
  d.field("action_req", &Task::action_req);
  d.field("task_keys_values", &Task::task_keys_values);
  d.field("point", &Task::point);
  d.field("radius", &Task::radius);
  d.field("shortDescription", &Task::shortDescription);
  d.field("description", &Task::description);
  d.field("reward", &Task::reward);
}

int Task::TotalReq() const {
  int total = 0;
  for (const auto& e : task_keys_values) {
    // An unset entry adds nothing, so a task without entries totals 0.
    if (e) total += e->value;
  }
  return total;
}

Task Task::Copy() const {
  Task t;
  t.action_req = action_req;
  t.task_keys_values = task_keys_values;
  t.point = point;
  t.radius = radius;
  t.shortDescription = shortDescription;
  t.reward = reward;
  // Two characters can become one but never the reverse, so the source length is enough room.
  t.description.reserve(description.size());
  for (std::size_t i = 0; i < description.size(); ++i) {
    // A backslash followed by n becomes one line break and the n is skipped; a lone backslash at
    // the end is kept.
    if (description[i] == '\\' && i + 1 < description.size() && description[i + 1] == 'n') {
      t.description += '\n';
      ++i;
    } else {
      t.description += description[i];
    }
  }
  return t;
}
