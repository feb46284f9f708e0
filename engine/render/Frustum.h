#pragma once
// Culling: a box is outside when all of its corners lie beyond one clip plane.
#include <cstdint>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"

namespace eng {

// True when the box (min..max in the frame that `clip` maps to clip space) cannot be seen.
bool boxOutside(const glm::mat4& clip, vec3 min, vec3 max);

// True when no shadow the box casts can be seen: the box (min..max in the frame `model` maps to
// the world) swept `reach` metres along the light's direction lies wholly beyond one of the
// camera's clip planes (`viewProj`). Exact for that swept volume: each plane is a half space.
bool shadowOutside(const glm::mat4& viewProj, const glm::mat4& model, vec3 min, vec3 max, vec3 lightDirection, float reach);
// How far a shadow can reach from a box `height` metres tall along the light's direction:
// down to the ground a few metres below its foot, at most the light's whole depth.
float shadowReach(float height, vec3 lightDirection);

// Where shadows can fall: an orthographic light's square in 32 x 32 cells, a bit for each cell
// some caster's box covers (one cell of margin all round). A light looking straight along its
// direction casts a box's shadow only on what shares its cells.
struct ShadowCells {
  static constexpr int kCells = 32;
  uint32_t rows[kCells] = {};

  void clear();
  void mark(const glm::mat4& lightClip, vec3 min, vec3 max);
  bool touched(const glm::mat4& lightClip, vec3 min, vec3 max) const;
};

}  // namespace eng
