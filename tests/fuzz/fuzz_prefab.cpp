// Prefab files: one object, its components and references inside it.
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(prefab) {
  fuzz::ensureEngine();
  const auto file = fuzz::writeInput("Fuzzed.json", data, size);
  std::unique_ptr<eng::GameObject> root;
  std::string error;
  eng::Engine& e = eng::engine();
  eng::loadPrefabFile(file, e.layers(), e.prefabs(), root, error);
  return 0;
}
