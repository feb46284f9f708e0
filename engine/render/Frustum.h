#pragma once
// Culling: a box is outside when all of its corners lie beyond one clip plane.
#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"

namespace eng {

// True when the box (min..max in the frame that `clip` maps to clip space) cannot be seen.
bool boxOutside(const glm::mat4& clip, vec3 min, vec3 max);

}  // namespace eng
