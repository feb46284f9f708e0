/*
 * Counts the ticks of another component and keeps the latest value. start() subscribes Heard() and
 * onDestroy() takes it off again, so the ticker holds no handler of a destroyed listener.
 */
#include "app/sample/ExampleListener.h"

#include "engine/core/Describe.h"

TIDEMAW_COMPONENT(ExampleListener) {
  d.field("source", &ExampleListener::source);
  d.field("heard", &ExampleListener::heard);
  d.field("last", &ExampleListener::last);
  d.method("Heard", &ExampleListener::Heard);
}

void ExampleListener::start() {
  if (source) source->OnTick.add(this, &ExampleListener::Heard);
}

void ExampleListener::onDestroy() {
  // Must name the same object and method as the add() in start(); the ticker may be gone already.
  if (source) source->OnTick.remove(this, &ExampleListener::Heard);
}

void ExampleListener::Heard(int value) {
  ++heard;
  last = value;
}
