// Animator controllers: states, transitions, parameters, clips, events.
#include <nlohmann/json.hpp>

#include "engine/anim/AnimatorController.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(animator) {
  fuzz::ensureEngine();
  const auto file = fuzz::writeInput("Fuzzed.json", data, size);
  std::string error;
  eng::AnimatorController::load(file, "Fuzzed", error);
  return 0;
}
