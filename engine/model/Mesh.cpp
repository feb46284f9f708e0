/*
 * Turns lists of corners into flat-shaded triangles in the mesh the builder refers to. Quads go
 * through the polygon path, which merges repeated corners and hands a three-corner remainder to
 * the triangle path. Both paths add vertices through one helper, which keeps positions, normals
 * and colours the same length. The bounds are not updated while faces are added, so finish has to
 * run after the last one.
 */
#include "engine/model/Mesh.h"

#include <algorithm>
#include <vector>

namespace eng {

namespace {
// Faces smaller than this (in square metres, doubled) are slivers from a collapsed end.
constexpr float kMinDoubleArea = 1e-10f;

bool same(vec3 a, vec3 b) { return glm::dot(a - b, a - b) < 1e-12f; }
}  // namespace

uint32_t MeshBuilder::vertex(vec3 p, vec3 n, Color colour) {
  mesh_.positions.push_back(p);
  mesh_.normals.push_back(n);
  mesh_.colours.push_back(colour);
  return uint32_t(mesh_.positions.size() - 1);
}

void MeshBuilder::triangle(vec3 a, vec3 b, vec3 c, Color colour) {
  vec3 n = glm::cross(b - a, c - a);
  float len = glm::length(n);
  // The negated comparison also turns away a NaN length, before the division below.
  if (!(len > kMinDoubleArea)) return;
  n /= len;
  uint32_t i = vertex(a, n, colour);
  vertex(b, n, colour);
  vertex(c, n, colour);
  mesh_.indices.insert(mesh_.indices.end(), {i, i + 1, i + 2});
}

void MeshBuilder::quad(vec3 a, vec3 b, vec3 c, vec3 d, Color colour) {
  const vec3 corners[4] = {a, b, c, d};
  polygon(corners, 4, colour);
}

void MeshBuilder::polygon(const vec3* corners, std::size_t count, Color colour) {
  // A tapered end to a point leaves corners at one place: draw what remains.
  std::vector<vec3> p;
  for (std::size_t i = 0; i < count; ++i) {
    if (p.empty() || !same(p.back(), corners[i])) p.push_back(corners[i]);
  }
  while (p.size() > 1 && same(p.front(), p.back())) p.pop_back();
  if (p.size() < 3) return;
  if (p.size() == 3) return triangle(p[0], p[1], p[2], colour);
  // Newell's normal: the best plane through all the corners.
  vec3 n(0);
  // The parts that depend on the origin cancel around the closed loop, leaving twice the area
  // along the normal.
  for (std::size_t i = 0; i < p.size(); ++i) n += glm::cross(p[i], p[(i + 1) % p.size()]);
  float len = glm::length(n);
  if (!(len > kMinDoubleArea)) return;
  n /= len;
  const uint32_t first = uint32_t(mesh_.positions.size());
  for (vec3 v : p) vertex(v, n, colour);
  // A fan from the first corner: five corners give (0,1,2), (0,2,3) and (0,3,4), which fits only a
  // convex face.
  for (uint32_t i = 1; i + 1 < uint32_t(p.size()); ++i) mesh_.indices.insert(mesh_.indices.end(), {first, first + i, first + i + 1});
}

void MeshBuilder::finish() {
  if (mesh_.positions.empty()) {
    mesh_.boundsMin = mesh_.boundsMax = vec3(0);
    return;
  }
  mesh_.boundsMin = mesh_.boundsMax = mesh_.positions.front();
  for (vec3 p : mesh_.positions) {
    mesh_.boundsMin = glm::min(mesh_.boundsMin, p);
    mesh_.boundsMax = glm::max(mesh_.boundsMax, p);
  }
}

}  // namespace eng
