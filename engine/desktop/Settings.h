#pragma once
// The player's desktop settings: volumes, window mode and the input bindings, kept as
// settings.json in the config folder. Read once at start; every bad value falls back to its
// default with one log line naming the key, so one typo never costs the rest of the file.
#include <filesystem>

#include <nlohmann/json_fwd.hpp>

#include "engine/desktop/Bindings.h"
#include "engine/platform/GraphicsOptions.h"

namespace eng {

struct Paths;

struct Settings {
  static constexpr int kMinWidth = 320, kMinHeight = 240, kMaxSide = 16384;

  float masterVolume = 1.0f;   // each 0..1
  float effectsVolume = 1.0f;
  float musicVolume = 1.0f;
  bool fullscreen = false;
  bool vsync = true;
  int width = 1280;            // windowed size, or the fullscreen mode to ask for
  int height = 720;
  GraphicsOptions graphics;    // "graphicsQuality" and "renderScale" ("auto" or 0.5..1)
  Bindings bindings = Bindings::defaults();
  // Adverts: "house" (our own, offline), "none" or "scripted"; the command line's --ads wins.
  std::string adsProvider = "house";
  int adsFailedLoads = 0;  // house: the first N loads of each kind fail (-1: every one), to try the retries

  bool operator==(const Settings&) const = default;

  enum class Outcome { Created, Loaded, Repaired, ReplacedDamaged };

  nlohmann::json toJson() const;
  // Values of `j` over `defaults`; bad ones keep the default with a log line (prefixed by
  // `where`). Unknown keys are logged and dropped. Sets `anyBad` when something was not taken.
  static Settings fromJson(const nlohmann::json& j, const Settings& defaults, const std::string& where,
                           bool* anyBad = nullptr);

  // Reads the file. Missing: writes the defaults. Not JSON (or not an object): kept aside as
  // <file>.damaged-N (the newest five kept) and the defaults written. Bad values: defaults for those, the file left as
  // the player wrote it. Never throws.
  static Settings load(const std::filesystem::path& file, const Settings& defaults,
                       Outcome* outcome = nullptr);
  static Settings load(const std::filesystem::path& file);  // with the built-in defaults
  // Temp file, flush, rename: a crash leaves the old file or the new one. Logs and returns
  // false on failure.
  bool save(const std::filesystem::path& file) const;

  static std::filesystem::path fileIn(const Paths& paths);
};

}  // namespace eng
