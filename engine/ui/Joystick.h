#pragma once
// An on-screen stick: pressed inside its rect it keeps the finger (or mouse) that pressed it
// until that one lifts, and meanwhile feeds two input axes from how far it is from the
// centre (JoystickMath's rule) and moves its knob there. Other fingers stay free for buttons.
// Released, switched off or made unpressable, it springs back and zeroes the axes. It writes
// the axes as its own input source, so the keyboard and gamepads keep working beside it and a
// stick at rest never cancels a held key.
//
//   { "type": "Joystick", "knob": "HUD/Stick/Knob", "radius": 80 }
//
// The knob is a child rect anchored at the stick's centre; its anchored position is moved.
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRect.h"

namespace eng {

class Joystick : public Selectable {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  Ref<UiRect> knob;
  float radius = 0;        // canvas units to full deflection; 0: half the rect's smaller side
  // Fraction of the radius that reads as rest. None by default: a finger does not drift, and
  // the game's rules expect the stick's numbers as given.
  float deadZone = 0.0f;
  std::string source;      // the input source name; empty: "joystick:" + the object's path

  // The axes it feeds now: (0, 0) at rest.
  vec2 value() const { return value_; }
  bool held() const { return held_; }
  const std::string& sourceName() const { return source_; }

  void awake() override;
  void onDisable() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;

 private:
  void drive(vec2 screen);
  void release();
  void feed(vec2 v);

  std::string source_;
  vec2 value_{0, 0};
  vec2 knobRest_{0, 0};
  bool held_ = false;
};

}  // namespace eng
