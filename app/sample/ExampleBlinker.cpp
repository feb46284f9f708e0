/*
 * Switches a target object on and off from a repeating timer, which finds Toggle() by its
 * registered name.
 */
#include "app/sample/ExampleBlinker.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

TIDEMAW_COMPONENT(ExampleBlinker) {
  d.field("target", &ExampleBlinker::target);
  d.field("delay", &ExampleBlinker::delay);
  d.field("rate", &ExampleBlinker::rate);
  d.field("toggles", &ExampleBlinker::toggles);
  d.field("stopAfter", &ExampleBlinker::stopAfter);
  d.method("Toggle", &ExampleBlinker::Toggle);
}

void ExampleBlinker::start() { invokeRepeating("Toggle", delay, rate); }

void ExampleBlinker::Toggle() {
  if (target) target->setActive(!target->activeSelf());
  // Calls count even without a target. With stopAfter 3 the third call cancels the timer; toggles
  // is at least 1 here when counting from 0, so a stopAfter of 0 never matches.
  if (++toggles == stopAfter) cancelInvoke("Toggle");
}
