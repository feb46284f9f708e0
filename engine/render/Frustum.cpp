#include "engine/render/Frustum.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace eng {

namespace {

// One bit for each clip plane the point is outside of.
unsigned outcode(const vec4& p) {
  return (p.x < -p.w ? 1u : 0u) | (p.x > p.w ? 2u : 0u) | (p.y < -p.w ? 4u : 0u) | (p.y > p.w ? 8u : 0u) |
         (p.z < -p.w ? 16u : 0u) | (p.z > p.w ? 32u : 0u);
}

}  // namespace

bool boxOutside(const glm::mat4& clip, vec3 min, vec3 max) {
  // Bits of planes each corner is outside of; the box is culled when one bit is set for all.
  unsigned all = 0x3f;
  for (int i = 0; i < 8; ++i) {
    const vec4 p = clip * vec4(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z, 1);
    all &= outcode(p);
    if (!all) return false;
  }
  return all != 0;
}

bool shadowOutside(const glm::mat4& viewProj, const glm::mat4& model, vec3 min, vec3 max, vec3 lightDirection, float reach) {
  const glm::mat4 clip = viewProj * model;
  const vec4 sweep = viewProj * vec4(glm::normalize(lightDirection) * reach, 0);
  unsigned all = 0x3f;
  for (int i = 0; i < 16; ++i) {
    vec4 p = clip * vec4(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z, 1);
    if (i & 8) p += sweep;
    all &= outcode(p);
    if (!all) return false;
  }
  return true;
}

float shadowReach(float height, vec3 lightDirection) {
  // The ground can lie lower than the caster's foot (a bank, a slope); the light's depth is 200 m.
  constexpr float kDrop = 6, kMost = 200;
  const float down = -glm::normalize(lightDirection).y;
  return down <= 0 ? kMost : std::min(kMost, (height + kDrop) / down);
}

namespace {

// The cells a box covers, with the margin, as a column mask and a row range; false when the box
// lies outside the square.
bool cellRect(const glm::mat4& lightClip, vec3 min, vec3 max, uint32_t& columns, int& fromRow, int& toRow) {
  constexpr int n = ShadowCells::kCells;
  vec2 lo(1e30f), hi(-1e30f);
  for (int i = 0; i < 8; ++i) {
    // Orthographic: w stays 1.
    const vec2 p(lightClip * vec4(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z, 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  if (hi.x < -1 || hi.y < -1 || lo.x > 1 || lo.y > 1) return false;
  auto cell = [](float v) { return std::clamp(int(std::floor((v + 1) * 0.5f * n)), 0, n - 1); };
  const int fromColumn = std::max(cell(lo.x) - 1, 0), toColumn = std::min(cell(hi.x) + 1, n - 1);
  fromRow = std::max(cell(lo.y) - 1, 0);
  toRow = std::min(cell(hi.y) + 1, n - 1);
  columns = ((2u << toColumn) - 1) & ~((1u << fromColumn) - 1);  // 2u << 31 is 0: all of them
  return true;
}

}  // namespace

void ShadowCells::clear() { std::fill(std::begin(rows), std::end(rows), 0u); }

void ShadowCells::mark(const glm::mat4& lightClip, vec3 min, vec3 max) {
  uint32_t columns = 0;
  int from = 0, to = -1;
  if (!cellRect(lightClip, min, max, columns, from, to)) return;
  for (int y = from; y <= to; ++y) rows[y] |= columns;
}

bool ShadowCells::touched(const glm::mat4& lightClip, vec3 min, vec3 max) const {
  uint32_t columns = 0;
  int from = 0, to = -1;
  if (!cellRect(lightClip, min, max, columns, from, to)) return false;
  for (int y = from; y <= to; ++y) {
    if (rows[y] & columns) return true;
  }
  return false;
}

}  // namespace eng
