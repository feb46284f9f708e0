#include "engine/desktop/JoystickMath.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

bool usable(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

glm::vec2 JoystickMath::axes(glm::vec2 centre, glm::vec2 touch) const {
  if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(deadZone) || !usable(centre) ||
      !usable(touch)) {
    return glm::vec2(0.0f);
  }
  const glm::vec2 d{touch.x - centre.x, centre.y - touch.y};
  const float len = std::hypot(d.x, d.y) / radius;
  const float dz = std::clamp(deadZone, 0.0f, 0.95f);
  if (len <= dz) return glm::vec2(0.0f);
  const float scaled = (std::min(len, 1.0f) - dz) / (1.0f - dz);
  return d / (len * radius) * scaled;
}

glm::vec2 JoystickMath::knob(glm::vec2 centre, glm::vec2 touch) const {
  if (!(radius > 0.0f) || !std::isfinite(radius) || !usable(centre) || !usable(touch)) {
    return usable(centre) ? centre : glm::vec2(0.0f);
  }
  const glm::vec2 d = touch - centre;
  const float len = std::hypot(d.x, d.y);
  return len <= radius ? touch : centre + d * (radius / len);
}

}  // namespace eng
