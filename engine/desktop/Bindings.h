#pragma once
// Which keys, mouse buttons and gamepad controls drive each named button and axis. Names, not
// codes, so the settings file stays readable: keys by SDL scancode name ("W", "Space", "Left" —
// the physical position, whatever the layout), mouse buttons "left" "middle" "right" "x1" "x2",
// gamepad controls by SDL's controller names ("a", "start", "leftx").
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace eng {

struct ButtonBinding {
  std::vector<std::string> keys;
  std::vector<std::string> mouse;
  std::vector<std::string> gamepad;

  bool operator==(const ButtonBinding&) const = default;
};

struct AxisBinding {
  std::vector<std::string> negative;  // keys that push towards -1
  std::vector<std::string> positive;  // keys that push towards +1
  std::string gamepadAxis;            // "" for none
  bool invert = false;                // stick Y is +1 downwards; "Vertical" wants +1 forwards

  bool operator==(const AxisBinding&) const = default;
};

struct Bindings {
  std::map<std::string, ButtonBinding, std::less<>> buttons;
  std::map<std::string, AxisBinding, std::less<>> axes;

  bool operator==(const Bindings&) const = default;

  // Horizontal/Vertical on WASD, arrows and the left stick; Jump, Fire1-3, Submit, Cancel and
  // Pause on keys, mouse buttons and the face buttons and Start.
  static Bindings defaults();

  // {"buttons": {name: {"keys": [...], "mouse": [...], "gamepad": [...]}},
  //  "axes": {name: {"negative": [...], "positive": [...], "gamepad": "leftx", "invert": false}}}
  nlohmann::json toJson() const;
  // Entries of `j` replace those of `base` by name; names only in `base` stay. A bad entry keeps
  // the base one (or is dropped when it has none), with one log line naming it. `where` prefixes
  // the log lines, e.g. "settings.json: bindings". `anyBad` is set when something was not taken.
  static Bindings merged(const Bindings& base, const nlohmann::json& j, const std::string& where,
                         bool* anyBad = nullptr);
  // A game's own actions from a data file (content/input.json, comments allowed) in the same
  // form, merged over `base`: the defaults a player's settings start from. A missing file is
  // one log line and `base`; an unreadable one likewise; bad entries as in merged().
  static Bindings fromFile(const Bindings& base, const std::filesystem::path& file, bool* anyBad = nullptr);
};

// Name checks shared with the mapper; canonical spelling out, "" when unknown.
std::string canonicalKeyName(const std::string& name);
std::string canonicalGamepadButton(const std::string& name);
std::string canonicalGamepadAxis(const std::string& name);
// SDL's button number (SDL_BUTTON_LEFT ...) or 0 when unknown.
int mouseButtonFromName(const std::string& name);

}  // namespace eng
