/*
 * Builds a model's parts under its object at most once. Both prepare and awake look for existing
 * parts first, so whichever runs second with a model set builds nothing.
 */
#include "engine/model/Model.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/model/BuildModel.h"

namespace eng {

TIDEMAW_COMPONENT(Model) { d.field("model", &Model::model); }

bool Model::hasParts() const {
  if (!model) return false;
  for (const ModelPart& p : model->parts) {
    // The first root part stands for them all: a child found by its name counts as the whole model
    // being built.
    if (p.parentIndex < 0) return gameObject()->findChild(p.name) != nullptr;
  }
  return false;
}

void Model::prepare() {
  // A missing model is passed over quietly here; awake reports it.
  if (model && !hasParts()) buildModel(*model.get(), gameObject());
}

void Model::awake() {
  if (!model) {
    std::string line(1, '"');
    line.append(gameObject()->path()).append("\": Model has no model");
    if (!model.name.empty()) line.append(" (\"").append(model.name).append("\" did not load)");
    log::warn(line);
    return;
  }
  // A copy of an object that already shows the model brings the part objects with it.
  if (hasParts()) return;
  buildModel(*model.get(), gameObject());
}

GameObject* Model::part(std::string_view name) const { return findPart(gameObject(), name); }

}  // namespace eng
