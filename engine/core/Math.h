#pragma once
// The engine's math types: glm vectors and quaternions, plus an RGBA colour.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace eng
