#pragma once
// Turns a drag on an on-screen stick into axis values, so the Joystick widget and its tests
// share one rule. No window or device here: screen pixels in, [-1, 1] out. Header only: the
// UI module and the desktop input library both use it.
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace eng {

struct JoystickMath {
  float radius = 60.0f;    // pixels from the centre to full deflection
  float deadZone = 0.15f;  // fraction of the radius that reads as rest

  // Screen pixels are +Y down; the returned y is +1 for a drag upwards, like a stick pushed
  // forwards. The length is clamped to 1 and rescaled past the dead zone so it stays continuous.
  // A bad radius or dead zone (not finite, radius <= 0) reads as rest rather than dividing by 0.
  glm::vec2 axes(glm::vec2 centre, glm::vec2 touch) const {
    if (!usableRadius() || !std::isfinite(deadZone) || !usable(centre) || !usable(touch)) return glm::vec2(0.0f);
    const glm::vec2 d{touch.x - centre.x, centre.y - touch.y};
    const float len = std::hypot(d.x, d.y) / radius;
    const float dz = std::clamp(deadZone, 0.0f, 0.95f);
    if (len <= dz) return glm::vec2(0.0f);
    const float scaled = (std::min(len, 1.0f) - dz) / (1.0f - dz);
    return d / (len * radius) * scaled;
  }

  // Where the knob is drawn: the touch, held inside the ring.
  glm::vec2 knob(glm::vec2 centre, glm::vec2 touch) const {
    if (!usableRadius() || !usable(centre) || !usable(touch)) return usable(centre) ? centre : glm::vec2(0.0f);
    const glm::vec2 d = touch - centre;
    const float len = std::hypot(d.x, d.y);
    return len <= radius ? touch : centre + d * (radius / len);
  }

 private:
  static bool usable(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
  bool usableRadius() const { return radius > 0.0f && std::isfinite(radius); }
};

}  // namespace eng
