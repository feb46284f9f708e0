#pragma once
// A whole model at rest as one mesh in the root's frame: what instanced props draw, one call
// for all the parts of every copy.
#include "engine/model/Mesh.h"
#include "engine/model/ModelData.h"

namespace eng {

Mesh mergeModelAtRest(const ModelData& model);

}  // namespace eng
