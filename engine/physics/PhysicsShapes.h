#pragma once
// Builds Bullet shapes from a collider's shape description at a given world scale.
#include <memory>
#include <string>

#include "engine/physics/PhysicsWorld.h"

namespace eng::detail {

// Null with `problem` set when the values make no usable shape.
std::unique_ptr<BuiltShape> buildShape(const Collider& c, const ShapeDesc& d, vec3 scale, std::string& problem);

}  // namespace eng::detail
