#pragma once
// Counts the contact callbacks its object gets, for the headless physics scene's dump.
#include <string>

#include "engine/core/Component.h"

class ExamplePhysicsCounter : public eng::Component {
 public:
  int enters = 0;
  int exits = 0;
  int hits = 0;
  std::string lastOther;
  float lastImpulse = 0;  // N·s, size of the last collision's impulse

  void onTriggerEnter(eng::Collider* other) override;
  void onTriggerExit(eng::Collider* other) override;
  void onCollisionEnter(const eng::Collision& collision) override;
};
