#include "engine/render/Frustum.h"

namespace eng {

bool boxOutside(const glm::mat4& clip, vec3 min, vec3 max) {
  // Bits of planes each corner is outside of; the box is culled when one bit is set for all.
  unsigned all = 0x3f;
  for (int i = 0; i < 8; ++i) {
    const vec4 p = clip * vec4(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z, 1);
    unsigned out = 0;
    if (p.x < -p.w) out |= 1;
    if (p.x > p.w) out |= 2;
    if (p.y < -p.w) out |= 4;
    if (p.y > p.w) out |= 8;
    if (p.z < -p.w) out |= 16;
    if (p.z > p.w) out |= 32;
    all &= out;
    if (!all) return false;
  }
  return all != 0;
}

}  // namespace eng
