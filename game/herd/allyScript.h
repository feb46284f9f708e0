#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

// An older companion component kept for scenes that carry it: it notices an animal in its
// trigger volume and shoves itself back off a crocodile of the herd it bumps into.
class allyScript : public eng::Component {
 public:
  bool isAlly = false;
  eng::Ref<eng::GameObject> pl;
  eng::Ref<eng::GameObject> enemy;
  eng::vec3 startPos{0, 0, 0};
  bool changeStand = false;

  void start() override;
  void fixedUpdate() override;
  void onCollisionEnter(const eng::Collision& c) override;
  void onTriggerExit(eng::Collider* other) override;

 private:
  std::vector<eng::Collider*> inside_;  // reused each step
};
