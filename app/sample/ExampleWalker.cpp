/*
 * Counts jump presses in update and moves the object by two input axes in fixedUpdate.
 */
#include "app/sample/ExampleWalker.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

TIDEMAW_COMPONENT(ExampleWalker) {
  d.field("speed", &ExampleWalker::speed);
  d.field("jumps", &ExampleWalker::jumps);
}

void ExampleWalker::update() {
  if (eng::input().buttonDown("Jump")) ++jumps;
}

void ExampleWalker::fixedUpdate() {
  eng::vec3 move(eng::input().axis("Horizontal"), 0, eng::input().axis("Vertical"));
  // World space, so the object's own rotation does not bend the direction.
  transform().translate(move * speed * eng::Time::deltaTime(), eng::Space::World);
}
