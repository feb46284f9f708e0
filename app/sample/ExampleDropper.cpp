/*
 * Places copies of a prefab at random spots around its own object, one for each timer call, until
 * limit is reached. start() sets the timer and Drop() cancels it, both by the registered name.
 */
#include "app/sample/ExampleDropper.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"

TIDEMAW_COMPONENT(ExampleDropper) {
  d.field("prefab", &ExampleDropper::prefab);
  d.field("every", &ExampleDropper::every);
  d.field("limit", &ExampleDropper::limit);
  d.field("spread", &ExampleDropper::spread);
  d.field("dropped", &ExampleDropper::dropped);
  d.method("Drop", &ExampleDropper::Drop);
}

void ExampleDropper::start() { invokeRepeating("Drop", every, every); }

void ExampleDropper::Drop() {
  // With limit 3 the fourth call drops nothing and stops the timer.
  if (dropped >= limit) {
    cancelInvoke("Drop");
    return;
  }
  // Counted before the copy is made, so a failed one still uses up part of the limit and its
  // number.
  ++dropped;
  eng::vec2 spot = eng::random().insideUnitCircle() * spread;
  // The circle's y becomes the world's z, so drops spread out level with the dropper.
  eng::vec3 at = transform().position() + eng::vec3(spot.x, 0, spot.y);
  if (eng::GameObject* go = eng::instantiate(prefab, at, eng::quat(1, 0, 0, 0))) {
    go->setName("Pebble " + std::to_string(dropped));
  }
}
