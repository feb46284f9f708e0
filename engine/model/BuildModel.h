#pragma once
// Turns a model into scene objects: one per part, named exactly as the part, nested as the
// parts are, each at its pivot so that turning the object swings the part about its joint.
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/model/ModelData.h"

namespace eng {

// Builds the parts under `root`, an object in a scene (live or switched off). Parts that draw
// get a MeshPart. Part objects take the root's layer. Returns false (and logs) when `root`
// is not in a scene: detached templates get their parts when a copy of them wakes.
bool buildModel(const ModelData& model, GameObject* root);
// A new root object named after the model, with the parts under it.
GameObject* buildModel(const ModelData& model, Scene& scene, GameObject* parent = nullptr);

// The first object named `partName` below `root` (depth first); null when there is none.
GameObject* findPart(const GameObject* root, std::string_view partName);

}  // namespace eng
