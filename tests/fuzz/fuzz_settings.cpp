// The desktop settings file: volumes, window, bindings.
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/desktop/Settings.h"
#include "tests/fuzz/FuzzTarget.h"

// Each input gets a freshly emptied config folder, so no earlier file affects the load; the folder
// must exist first, because writeInput aborts when it cannot open its file.
TIDEMAW_FUZZ_TARGET(settings) {
  eng::log::setLevel(eng::LogLevel::Off);
  const auto dir = fuzz::scratch() / "config";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  fuzz::writeInput("config/settings.json", data, size);
  eng::Settings::load(dir / "settings.json", eng::Settings{});
  return 0;
}
