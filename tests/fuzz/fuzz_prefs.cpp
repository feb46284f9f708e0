// The prefs store as found on disk: header, checksum, data; then a save and a reload of what
// it kept, which must load as it was.
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "tests/fuzz/FuzzTarget.h"

TIDEMAW_FUZZ_TARGET(prefs) {
  eng::log::setLevel(eng::LogLevel::Off);
  const auto dir = fuzz::scratch() / "prefs-dir";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  fuzz::writeInput("prefs-dir/prefs", data, size);
  const auto file = dir / "prefs";
  eng::Prefs p(file);
  const auto kept = p.toJson();
  if (!p.save()) return 0;
  eng::Prefs again(file);
  if (again.toJson() != kept) std::abort();  // what was loaded must survive a save
  return 0;
}
