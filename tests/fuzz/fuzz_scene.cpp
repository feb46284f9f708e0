// Scene files: the whole loader (JSON, objects, components, reflection, references into the
// game's own prefabs and assets). The objects are built detached and never run.
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(scene) {
  fuzz::ensureEngine();
  const auto file = fuzz::writeInput("scene.json", data, size);
  eng::SceneData out;
  std::string error;
  eng::Engine& e = eng::engine();
  eng::loadSceneFile(file, e.layers(), e.prefabs(), out, error);
  return 0;
}
