#pragma once
// Example kinds for the headless animation scene: a driver that sets an animator's
// parameters on a timeline and counts the animation events it receives, then pauses the
// game and shows a banner whose animator runs on real time.
#include <string>

#include "engine/core/Component.h"

class ExampleAnimDriver : public eng::Component {
 public:
  float moveAt = 0.5f;    // game seconds: start walking
  float attackAt = 1.5f;  // fire the attack trigger
  float lowAt = 2.0f;     // the bar's warning look
  float stopAt = 2.4f;    // stop walking
  float winAt = 3.0f;     // pause and show the banner
  eng::Ref<eng::GameObject> banner;
  std::string state;  // the base layer's state, after animation
  int steps = 0;
  int damage = 0;

  void update() override;
  void lateUpdate() override;
  void AE_Step(int foot);
  void AE_Attack(int amount);

 private:
  int stage_ = 0;
};
