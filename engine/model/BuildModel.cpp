/*
 * Creates one scene object per model part and looks parts up again by name. The parts are built in
 * a single pass, with `made` mapping each part index to its object so that children can find their
 * parent.
 */
#include "engine/model/BuildModel.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/model/MeshPart.h"

namespace eng {

bool buildModel(const ModelData& model, GameObject* root) {
  if (!root || !root->scene()) {
    log::error("model \"" + model.name + "\": parts are built under an object in a scene" +
               (root ? ", and \"" + root->path() + "\" is not in one" : std::string()));
    return false;
  }
  Scene& scene = *root->scene();
  std::vector<GameObject*> made(model.parts.size(), nullptr);
  for (std::size_t i = 0; i < model.parts.size(); ++i) {
    const ModelPart& p = model.parts[i];
    // A parent has to come before its children in model.parts: an index not yet built would still
    // read null from `made`. A negative index hangs the part directly under `root`.
    GameObject* parent = p.parentIndex < 0 ? root : made[std::size_t(p.parentIndex)];
    GameObject* go = scene.createObject(p.name, parent);
    go->setLayer(root->layer());
    go->transform().setLocalPosition(p.localPosition());
    go->transform().setLocalRotation(Transform::fromEuler(p.rotation));
    if (p.mesh) {
      auto* mp = go->addComponent<MeshPart>();
      mp->mesh.name = model.name + "/" + p.name;
      mp->mesh.ptr = p.mesh;
    }
    made[i] = go;
  }
  return true;
}

GameObject* buildModel(const ModelData& model, Scene& scene, GameObject* parent) {
  GameObject* root = scene.createObject(model.name, parent);
  buildModel(model, root);
  return root;
}

GameObject* findPart(const GameObject* root, std::string_view partName) {
  if (!root) return nullptr;
  // Each child is tested before its own subtree, and `root` itself is not tested.
  for (const auto& c : root->children()) {
    if (c->name() == partName) return c.get();
    if (GameObject* g = findPart(c.get(), partName)) return g;
  }
  return nullptr;
}

}  // namespace eng
