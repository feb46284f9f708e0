/*
 * Turns the object each frame by its rates times the frame's delta: a yRotation of 90 over a 0.5 s
 * step adds 45 degrees.
 */
#include "game/ui/MyRotation.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

TIDEMAW_COMPONENT(MyRotation) {
  d.field("xRotation", &MyRotation::xRotation);
  d.field("yRotation", &MyRotation::yRotation);
  d.field("zRotation", &MyRotation::zRotation);
}

void MyRotation::update() {
  const float dt = eng::Time::deltaTime();
  transform().rotate(eng::vec3(xRotation, yRotation, zRotation) * dt, eng::Space::Self);
}
