/*
 * Turns height samples into a coloured triangle mesh, two flat triangles a cell. Samples become
 * points, each triangle takes one colour from its mean height and slope, and cells are visited
 * block by block so that a block's indices form one unbroken range with its own bounds.
 */
#include "engine/render/TerrainMesh.h"

#include <algorithm>
#include <vector>

namespace eng {

namespace {

Color mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Both branches give c.mid at 0.5, so the switch leaves no seam: low blends to mid over 0.12 to
// 0.32, mid to high over 0.6 to 0.9. Steepness then covers either, fully from upness 0.73 down.
Color shade(const TerrainColours& c, float height01, float upness) {
  Color base = height01 < 0.5f ? mix(c.low, c.mid, (height01 - 0.12f) / 0.2f) : mix(c.mid, c.high, (height01 - 0.6f) / 0.3f);
  // upness is the normal's y: 1 flat, lower on slopes.
  return mix(base, c.steep, (0.93f - upness) / 0.2f);
}

}  // namespace

Mesh buildTerrainMesh(const TerrainSamples& s, vec3 size, const TerrainColours& colours, std::vector<TerrainBlock>* blocks) {
  Mesh mesh;
  if (blocks) blocks->clear();
  if (!s.problem().empty()) return mesh;
  MeshBuilder b(mesh);
  const float dx = size.x / float(s.columns - 1), dz = size.z / float(s.rows - 1);
  auto point = [&](int c, int r) {
    return vec3(float(c) * dx, s.heights[std::size_t(r) * std::size_t(s.columns) + std::size_t(c)] * size.y, float(r) * dz);
  };
  auto face = [&](vec3 a, vec3 b2, vec3 c) {
    const vec3 n = glm::cross(b2 - a, c - a);
    const float len = glm::length(n);
    // A triangle without area has no normal; it counts as flat, which avoids dividing by zero.
    const float up = len > 0 ? std::abs(n.y) / len : 1.0f;
    const float h = size.y > 0 ? (a.y + b2.y + c.y) / (3.0f * size.y) : 0.0f;
    b.triangle(a, b2, c, shade(colours, h, up));
  };
  const int cellRows = s.rows - 1, cellColumns = s.columns - 1, n = kTerrainBlockCells;
  // Blocks at the far edges may be smaller: 20 cells across make blocks of 8, 8 and 4.
  for (int br = 0; br < cellRows; br += n) {
    for (int bc = 0; bc < cellColumns; bc += n) {
      const auto first = int(mesh.indices.size());
      vec3 lo(1e30f), hi(-1e30f);
      for (int r = br; r < std::min(br + n, cellRows); ++r) {
        for (int c = bc; c < std::min(bc + n, cellColumns); ++c) {
          const vec3 p00 = point(c, r), p10 = point(c + 1, r), p01 = point(c, r + 1), p11 = point(c + 1, r + 1);
          // Split along (c + 1, r)-(c, r + 1), as the collision shape does; faces point up.
          face(p00, p01, p10);
          face(p10, p01, p11);
          for (const vec3& p : {p00, p10, p01, p11}) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
          }
        }
      }
      if (blocks && int(mesh.indices.size()) > first) blocks->push_back({first, int(mesh.indices.size()) - first, lo, hi});
    }
  }
  b.finish();
  return mesh;
}

}  // namespace eng
