#pragma once
// One drawable part of a model: a shared mesh in the object's frame and a tint. The model
// module keeps the live ones in a list for the renderer.
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/model/Mesh.h"

namespace eng {

class MeshPart : public Component {
 public:
  Asset<Mesh> mesh;  // by "model/Part", e.g. "zebra/Head"
  Color colour;      // multiplies the mesh's vertex colours: white shows them as authored

  std::string_view modelName() const;
  std::string_view partName() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class ModelModule;
  int listIndex_ = -1;
};

}  // namespace eng
