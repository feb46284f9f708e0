#pragma once
// The model module: serves models ("model" assets, from content/models) and part meshes
// ("mesh" assets, "model/Part") by name, and lists the live MeshParts for the renderer.
#include <vector>

#include "engine/core/Module.h"
#include "engine/model/ModelLibrary.h"

namespace eng {

class Engine;
class MeshPart;

class ModelModule : public Module {
 public:
  explicit ModelModule(Engine& engine);
  ~ModelModule() override;

  ModelLibrary& library() { return library_; }
  // Live (enabled, active) mesh parts, in no particular order: drawing order changes nothing.
  const std::vector<MeshPart*>& meshParts() const { return parts_; }

  void add(MeshPart* part);
  void remove(MeshPart* part);

 private:
  bool listed(const MeshPart* part) const;
  ModelLibrary library_;
  std::vector<MeshPart*> parts_;
};

}  // namespace eng
