#pragma once
// Shows a model on its object: when the object first wakes, the model's parts are built as
// its children, so animation clips can move them by path ("Body/Neck/Head").
//   { "type": "Model", "model": "zebra" }
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/model/ModelData.h"

namespace eng {

class Model : public Component {
 public:
  Asset<ModelData> model;

  // Builds the parts, unless the object already has them (it is a copy of a built model).
  void awake() override;
  bool hasParts() const;
  // A part's object by the part's name, wherever it hangs below; null when there is none.
  GameObject* part(std::string_view name) const;
};

}  // namespace eng
