#pragma once
// A whole model at rest as one mesh in the root's frame: what instanced props draw, one call
// for all the parts of every copy.
#include "engine/model/Mesh.h"
#include "engine/model/ModelData.h"

namespace eng {

// With `dropGround`, faces turned down at the model's lowest level (a cone's base, a trunk's
// foot) are left out: a model standing on the ground never shows them.
Mesh mergeModelAtRest(const ModelData& model, bool dropGround = false);

}  // namespace eng
