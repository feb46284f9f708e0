#pragma once
// Shows a model on its object: the model's parts are built as its children when the object
// enters the scene (active or not: a pooled animal switched on later builds nothing then),
// or when it first wakes if the model was set only after that, so animation clips can move
// them by path ("Body/Neck/Head").
//   { "type": "Model", "model": "zebra" }
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/model/ModelData.h"

namespace eng {

class Model : public Component {
 public:
  Asset<ModelData> model;

  // Build the parts, unless the object already has them (it is a copy of a built model).
  void prepare() override;
  void awake() override;
  bool hasParts() const;
  // A part's object by the part's name, wherever it hangs below; null when there is none.
  GameObject* part(std::string_view name) const;
};

}  // namespace eng
