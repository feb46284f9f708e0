#pragma once
// A model part as seen from afar (Mesh::lowDetail): its shape with a third fewer sides when it
// is round, the details that only colour its surface painted on as bands (Mesh::paint), and of
// the other details only those large enough to change its outline.
#include <glm/mat4x4.hpp>

#include "engine/model/Mesh.h"

namespace eng {

struct ModelPart;

// `frame` places the part's geometry in its object (tilt and pivot), as for the full mesh.
Mesh buildFarMesh(const ModelPart& part, const glm::mat4& frame);

}  // namespace eng
