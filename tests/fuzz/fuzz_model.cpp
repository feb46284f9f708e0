// Model files: parts, shapes, palettes, and a base model of the game's own.
#include <nlohmann/json.hpp>

#include "engine/model/ModelData.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(model) {
  fuzz::ensureEngine();
  const auto file = fuzz::writeInput("fuzzed.json", data, size);
  eng::ModelData model;
  std::string error;
  eng::loadModelFile(file, "fuzzed", model, error);
  return 0;
}
