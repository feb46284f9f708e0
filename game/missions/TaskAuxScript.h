#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

// A second mission zone with one place and radius per mission id, for controls of a scene to
// drive; nothing in the game calls it.
class TaskAuxScript : public eng::Component {
 public:
  eng::Event<> OnZoneReached;
  eng::Ref<eng::GameObject> arrow;
  bool correct_zone = false;
  std::vector<eng::Ref<eng::GameObject>> positions;
  std::vector<float> radiuses;
  std::vector<std::string> special_names;
  eng::vec3 tmpVect3{0, 0, 0};
  int ID = 0;

  void SetMission(int id);
  void DebugActivateTask(int id);
  // The debug line DebugActivateTask writes.
  std::string DebugLine(int id) const;

  void update() override;
  void onTriggerEnter(eng::Collider* other) override;
  void onTriggerExit(eng::Collider* other) override;

 private:
  bool Valid(int id) const;
  void Activate(int id);
};
