/*
 * Runs a fixed timeline against the Animator on its own object. update() moves stage_ from 0 to 5,
 * setting animator parameters as each time passes, while AE_Step() and AE_Attack() tally the
 * events that come back. lateUpdate() copies the name of the current state into a field. The last
 * stage stops game time and shows the banner.
 */
#include "app/sample/ExampleAnimDriver.h"

#include "engine/anim/Animator.h"
#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

TIDEMAW_COMPONENT(ExampleAnimDriver) {
  d.field("moveAt", &ExampleAnimDriver::moveAt);
  d.field("attackAt", &ExampleAnimDriver::attackAt);
  d.field("lowAt", &ExampleAnimDriver::lowAt);
  d.field("stopAt", &ExampleAnimDriver::stopAt);
  d.field("winAt", &ExampleAnimDriver::winAt);
  d.field("banner", &ExampleAnimDriver::banner);
  d.field("state", &ExampleAnimDriver::state);
  d.field("steps", &ExampleAnimDriver::steps);
  d.field("damage", &ExampleAnimDriver::damage);
  d.method("AE_Step", &ExampleAnimDriver::AE_Step);
  d.method("AE_Attack", &ExampleAnimDriver::AE_Attack);
}

void ExampleAnimDriver::update() {
  auto* anim = getComponent<eng::Animator>();
  if (!anim) return;
  // Stages wait for each other, so a time earlier than its predecessor's is late: with moveAt 0.5
  // and attackAt 0.2 the attack fires on the frame after walking starts.
  const double t = eng::Time::time();
  // One stage a frame at most, in timeline order.
  if (stage_ == 0 && t >= moveAt) {
    anim->setBool("Moving", true);
    anim->setFloat("Speed", 1.5f);
    ++stage_;
  } else if (stage_ == 1 && t >= attackAt) {
    anim->setTrigger("Attack");
    ++stage_;
  } else if (stage_ == 2 && t >= lowAt) {
    anim->setBool("Low", true);
    ++stage_;
  } else if (stage_ == 3 && t >= stopAt) {
    anim->setBool("Moving", false);
    ++stage_;
  } else if (stage_ == 4 && t >= winAt) {
    eng::Time::setTimeScale(0);
    // The pause and the step to stage 5 happen even without a banner, so this stage runs only
    // once.
    if (eng::GameObject* b = banner.get()) {
      b->setActive(true);
      if (auto* a = b->getComponent<eng::Animator>()) a->play("Show");
    }
    ++stage_;
  }
}

void ExampleAnimDriver::lateUpdate() {
  if (auto* anim = getComponent<eng::Animator>()) state = std::string(anim->currentState(0).name);
}

void ExampleAnimDriver::AE_Step(int) { ++steps; }
void ExampleAnimDriver::AE_Attack(int amount) { damage += amount; }
