/*
 * Finds parts by name, adds up their triangles and vertices, and works out where they sit at rest.
 * The bounds come from the rest pose, which is made in one pass and so needs parents stored before
 * their children.
 */
#include "engine/model/ModelData.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Transform.h"

namespace eng {

int ModelData::partIndex(std::string_view partName) const {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].name == partName) return int(i);
  }
  return -1;
}

const ModelPart* ModelData::part(std::string_view partName) const {
  int i = partIndex(partName);
  // Points into the parts vector, so adding or removing parts can invalidate it.
  return i < 0 ? nullptr : &parts[std::size_t(i)];
}

int ModelData::triangleCount() const {
  int n = 0;
  for (const auto& p : parts) n += p.triangleCount();
  return n;
}

int ModelData::vertexCount() const {
  int n = 0;
  for (const auto& p : parts) n += p.mesh ? int(p.mesh->vertexCount()) : 0;
  return n;
}

std::vector<glm::mat4> ModelData::restPose() const {
  std::vector<glm::mat4> pose(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const ModelPart& p = parts[i];
    // Turns about the pivot, then moves into the parent. Tilt is missing here because the mesh's
    // vertices already contain it.
    glm::mat4 local = glm::translate(glm::mat4(1), p.localPosition()) * glm::mat4_cast(Transform::fromEuler(p.rotation));
    pose[i] = p.parentIndex < 0 ? local : pose[std::size_t(p.parentIndex)] * local;
  }
  return pose;
}

void ModelData::restBounds(vec3& min, vec3& max) const {
  const std::vector<glm::mat4> pose = restPose();
  bool any = false;
  min = max = vec3(0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].mesh) continue;
    for (vec3 v : parts[i].mesh->positions) {
      vec3 w = vec3(pose[i] * vec4(v, 1));
      // The first vertex replaces the zero box; otherwise the origin would always lie inside the
      // bounds.
      min = any ? glm::min(min, w) : w;
      max = any ? glm::max(max, w) : w;
      any = true;
    }
  }
}

}  // namespace eng
