// Input scripts, and what applying every event of one does to the input state.
#include <climits>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/InputScript.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(input_script) {
  eng::log::setLevel(eng::LogLevel::Off);
  auto parsed = eng::InputScript::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!parsed) return 0;
  parsed.script->warnUnknownNames({"Horizontal", "Vertical"}, {"Jump"}, "fuzz");
  eng::Input input;
  for (int frame : {0, 1, 100, INT_MAX}) {
    input.beginFrame(frame, frame * 0.02);
    parsed.script->apply(input, frame, frame == INT_MAX ? 1e300 : frame * 0.02);
  }
  return 0;
}
