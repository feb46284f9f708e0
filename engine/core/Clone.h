#pragma once
// Deep copies of object trees through the registry: the same kinds, every reflected field
// copied, and references into the copied tree pointing at the copy.
#include <memory>

#include "engine/core/GameObject.h"

namespace eng {

std::unique_ptr<GameObject> cloneTree(const GameObject& original);

// Copies the reflected fields of one component into another of the same kind.
void copyFields(const Component& from, Component& to, const CopyContext& ctx);

}  // namespace eng
