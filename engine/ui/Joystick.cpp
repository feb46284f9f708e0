/*
 * Turns a held pointer into two axis values and a knob position. A press sets held_ and calls
 * drive(), which drags repeat while held_ stays set; drive() passes the values to feed(), which
 * writes them to the input under source_. Lifting, disabling or losing interactable all end in
 * release(). awake() must run first, as it settles source_ and the knob's rest position.
 */
#include "engine/ui/Joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/JoystickMath.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_COMPONENT(Joystick) {
  d.inherit<Selectable>();
  d.field("horizontalAxis", &Joystick::horizontalAxis);
  d.field("verticalAxis", &Joystick::verticalAxis);
  d.field("knob", &Joystick::knob);
  d.field("radius", &Joystick::radius);
  d.field("deadZone", &Joystick::deadZone);
  d.field("source", &Joystick::source);
}

void Joystick::awake() {
  Selectable::awake();
  source_ = source.empty() ? "joystick:" + gameObject()->path() : source;
  if (const UiRect* k = knob.get()) knobRest_ = k->anchoredPosition();
  if (!(radius >= 0 && std::isfinite(radius))) {
    log::warn("\"" + gameObject()->path() + "\": Joystick.radius " + std::to_string(radius) +
              " is not a size; using half the rect");
    radius = 0;
  }
}

// value_ is updated even when there is no engine to receive the axes.
void Joystick::feed(vec2 v) {
  value_ = v;
  Engine* e = Engine::current();
  if (!e) return;
  e->input().setAxis(horizontalAxis, source_, v.x);
  e->input().setAxis(verticalAxis, source_, v.y);
}

void Joystick::drive(vec2 screen) {
  if (!interactable) {
    // This clears held_, so later drags are ignored until a new press.
    release();
    return;
  }
  UiModule* m = UiModule::current();
  UiFrame f;
  if (!m || !m->frameOf(gameObject(), f)) return;
  const vec2 centreLocal = (f.min + f.max) * 0.5f;
  const vec2 centre = f.toScreen.apply(centreLocal);
  // Canvas units to pixels along the stick's own x axis (canvas scale, its own scale).
  const float pixelsPerUnit = glm::length(f.toScreen.x);
  const vec2 size = glm::abs(f.size());
  const float units = radius > 0 ? radius : 0.5f * std::min(size.x, size.y);
  // A radius of 80 units at 1.5 pixels per unit is 120 pixels; with no dead zone, a touch 60
  // pixels to the right gives 0.5.
  const JoystickMath math{units * pixelsPerUnit, deadZone};
  feed(math.axes(centre, screen));
  vec2 local;
  if (UiRect* k = knob.get(); k && f.toLocal(math.knob(centre, screen), local)) {
    k->setAnchoredPosition(knobRest_ + local - centreLocal);
  }
}

void Joystick::release() {
  // Read before held_ is cleared. A stick already at rest does not write its zeros again.
  const bool was = held_ || value_ != vec2(0);
  held_ = false;
  if (UiRect* k = knob.get()) k->setAnchoredPosition(knobRest_);
  if (was) feed(vec2(0));
}

void Joystick::onPointerDown(const PointerEvent& e) {
  Selectable::onPointerDown(e);
  if (!interactable) return;
  held_ = true;
  drive(e.position);
}

void Joystick::onDrag(const PointerEvent& e) {
  if (held_) drive(e.position);
}

void Joystick::onPointerUp(const PointerEvent& e) {
  Selectable::onPointerUp(e);
  release();
}

void Joystick::onDisable() {
  Selectable::onDisable();
  release();
}

}  // namespace eng
