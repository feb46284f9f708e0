#pragma once
// Geometry checks shared by the model tests.
#include <map>
#include <string>
#include <tuple>

#include "engine/model/Mesh.h"

namespace test {

// Empty when the mesh is well formed: one normal and colour per vertex, unit normals that
// agree with the winding, and indices in range.
inline std::string meshProblems(const eng::Mesh& m) {
  if (m.normals.size() != m.positions.size() || m.colours.size() != m.positions.size()) return "attribute counts differ";
  if (m.indices.size() % 3 != 0) return "index count is not a multiple of 3";
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      if (m.indices[i + k] >= m.positions.size()) return "index out of range";
    }
    eng::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
    eng::vec3 face = glm::cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) {
      eng::vec3 n = m.normals[m.indices[i + k]];
      if (!(std::abs(glm::length(n) - 1) < 1e-4f)) return "normal not of unit length at triangle " + std::to_string(i / 3);
      if (!(glm::dot(n, face) > 0)) return "normal against the winding at triangle " + std::to_string(i / 3);
    }
  }
  return "";
}

// Twice the signed volume sum; positive when the faces look outwards.
inline float signedVolume(const eng::Mesh& m) {
  double v = 0;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    eng::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
    v += double(glm::dot(a, glm::cross(b, c))) / 6.0;
  }
  return float(v);
}

// Number of edges (by position) not met by exactly one opposite edge: 0 for a closed surface.
inline int openEdges(const eng::Mesh& m) {
  auto key = [](eng::vec3 p) {
    return std::make_tuple(long(std::lround(p.x * 1e4)), long(std::lround(p.y * 1e4)), long(std::lround(p.z * 1e4)));
  };
  using K = decltype(key(eng::vec3()));
  std::map<std::pair<K, K>, int> edges;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    for (int k = 0; k < 3; ++k) {
      K a = key(m.positions[m.indices[i + k]]), b = key(m.positions[m.indices[i + (k + 1) % 3]]);
      edges[{a, b}] += 1;
    }
  }
  int open = 0;
  for (const auto& [e, n] : edges) {
    auto it = edges.find({e.second, e.first});
    if (n != 1 || it == edges.end() || it->second != 1) ++open;
  }
  return open;
}

}  // namespace test
