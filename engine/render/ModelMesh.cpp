#include "engine/render/ModelMesh.h"

#include <glm/mat3x3.hpp>

namespace eng {

Mesh mergeModelAtRest(const ModelData& model) {
  Mesh out;
  const std::vector<glm::mat4> pose = model.restPose();
  for (std::size_t i = 0; i < model.parts.size(); ++i) {
    const Mesh* m = model.parts[i].mesh.get();
    if (!m || m->empty()) continue;
    const glm::mat4& to = pose[i];
    const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(to)));
    const auto base = uint32_t(out.positions.size());
    for (std::size_t v = 0; v < m->positions.size(); ++v) {
      out.positions.push_back(vec3(to * vec4(m->positions[v], 1)));
      out.normals.push_back(glm::normalize(turn * m->normals[v]));
      out.colours.push_back(m->colours[v]);
    }
    for (uint32_t idx : m->indices) out.indices.push_back(base + idx);
  }
  if (!out.positions.empty()) {
    out.boundsMin = out.boundsMax = out.positions.front();
    for (const vec3& p : out.positions) {
      out.boundsMin = glm::min(out.boundsMin, p);
      out.boundsMax = glm::max(out.boundsMax, p);
    }
  }
  return out;
}

}  // namespace eng
