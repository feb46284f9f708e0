/*
 * Hooks the model library up to the asset kinds for models and meshes, and keeps an unordered list
 * of parts. Each listed part stores its own index, which makes adding and removing constant time.
 */
#include "engine/model/ModelModule.h"

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"
#include "engine/model/MeshPart.h"

namespace eng {

TIDEMAW_MODULE(ModelModule, 50);

ModelModule::ModelModule(Engine& engine) : library_(engine.contentDir() / "models") {
  AssetKind<ModelData>::name = "model";
  AssetKind<ModelData>::loader = [this](std::string_view name, std::string& error) { return library_.get(name, error); };
  AssetKind<Mesh>::name = "mesh";
  AssetKind<Mesh>::loader = [this](std::string_view name, std::string& error) { return library_.mesh(name, error); };
}

ModelModule::~ModelModule() {
  // The loaders capture this module, so they must not outlive it.
  AssetKind<ModelData>::loader = nullptr;
  AssetKind<Mesh>::loader = nullptr;
  for (MeshPart* p : parts_) p->listIndex_ = -1;
}

bool ModelModule::listed(const MeshPart* part) const {
  const int i = part->listIndex_;
  // The index alone proves nothing; the slot must also hold this very part.
  return i >= 0 && std::size_t(i) < parts_.size() && parts_[std::size_t(i)] == part;
}

// Swap-and-pop keeps switching pooled animals on and off cheap.
void ModelModule::add(MeshPart* part) {
  if (listed(part)) return;
  part->listIndex_ = int(parts_.size());
  parts_.push_back(part);
}

void ModelModule::remove(MeshPart* part) {
  if (!listed(part)) return;
  const std::size_t i = std::size_t(part->listIndex_);
  parts_[i] = parts_.back();
  parts_[i]->listIndex_ = int(i);
  parts_.pop_back();
  // Must come last: when the part is itself the final one, the line above has just rewritten its
  // index.
  part->listIndex_ = -1;
}

}  // namespace eng
