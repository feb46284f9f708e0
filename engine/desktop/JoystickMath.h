#pragma once
// Turns a drag on an on-screen stick into axis values, so the UI widget and its tests share one
// rule. No window or device here: screen pixels in, [-1, 1] out.
#include <glm/glm.hpp>

namespace eng {

struct JoystickMath {
  float radius = 60.0f;    // pixels from the centre to full deflection
  float deadZone = 0.15f;  // fraction of the radius that reads as rest

  // Screen pixels are +Y down; the returned y is +1 for a drag upwards, like a stick pushed
  // forwards. The length is clamped to 1 and rescaled past the dead zone so it stays continuous.
  // A bad radius or dead zone (not finite, radius <= 0) reads as rest rather than dividing by 0.
  glm::vec2 axes(glm::vec2 centre, glm::vec2 touch) const;
  // Where the knob is drawn: the touch, held inside the ring.
  glm::vec2 knob(glm::vec2 centre, glm::vec2 touch) const;
};

}  // namespace eng
