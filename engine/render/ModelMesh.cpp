#include "engine/render/ModelMesh.h"

#include <glm/mat3x3.hpp>

namespace eng {

namespace {
// How close to the lowest point, and how steeply down, a face must be to count as underneath.
constexpr float kGroundBand = 0.06f, kDownward = -0.7f;
}  // namespace

Mesh mergeModelAtRest(const ModelData& model, bool dropGround) {
  Mesh out;
  const std::vector<glm::mat4> pose = model.restPose();
  vec3 lo, hi;
  model.restBounds(lo, hi);
  const float ground = lo.y + kGroundBand;
  for (std::size_t i = 0; i < model.parts.size(); ++i) {
    const Mesh* m = model.parts[i].mesh.get();
    if (!m || m->empty()) continue;
    const glm::mat4& to = pose[i];
    const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(to)));
    // Only the vertices a kept face uses are copied, so dropped faces cost no vertex work.
    std::vector<uint32_t> remap(m->positions.size(), UINT32_MAX);
    auto vertex = [&](uint32_t v) {
      if (remap[v] == UINT32_MAX) {
        remap[v] = uint32_t(out.positions.size());
        out.positions.push_back(vec3(to * vec4(m->positions[v], 1)));
        out.normals.push_back(glm::normalize(turn * m->normals[v]));
        out.colours.push_back(m->colours[v]);
      }
      return remap[v];
    };
    for (std::size_t t = 0; t + 2 < m->indices.size(); t += 3) {
      const uint32_t a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
      if (dropGround) {
        const vec3 pa = vec3(to * vec4(m->positions[a], 1)), pb = vec3(to * vec4(m->positions[b], 1)),
                   pc = vec3(to * vec4(m->positions[c], 1));
        const vec3 n = glm::normalize(turn * m->normals[a]);
        if (n.y < kDownward && pa.y < ground && pb.y < ground && pc.y < ground) continue;
      }
      out.indices.insert(out.indices.end(), {vertex(a), vertex(b), vertex(c)});
    }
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
