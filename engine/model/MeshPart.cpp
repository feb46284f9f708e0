/*
 * Declares a drawable part's data fields, splits its mesh name into model and part, and keeps it
 * in the model module's list while it is enabled.
 */
#include "engine/model/MeshPart.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/model/ModelModule.h"

namespace eng {

TIDEMAW_COMPONENT(MeshPart) {
  d.field("mesh", &MeshPart::mesh);
  d.field("colour", &MeshPart::colour);
}

// Views the mesh's name without copying it, so the result must not outlive that name. A name
// without a slash has no model.
std::string_view MeshPart::modelName() const {
  std::string_view n = mesh.name;
  std::size_t slash = n.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : n.substr(0, slash);
}

std::string_view MeshPart::partName() const {
  std::string_view n = mesh.name;
  std::size_t slash = n.rfind('/');
  return slash == std::string_view::npos ? n : n.substr(slash + 1);
}

namespace {
// Null when no engine is current, so callers check before use.
ModelModule* models() {
  Engine* e = Engine::current();
  return e ? e->module<ModelModule>() : nullptr;
}
}  // namespace

void MeshPart::onEnable() {
  if (ModelModule* m = models()) m->add(this);
}

void MeshPart::onDisable() {
  if (ModelModule* m = models()) m->remove(this);
}

}  // namespace eng
