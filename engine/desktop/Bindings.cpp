/*
 * Builds the table of named buttons and axes from built-in defaults and JSON laid over them.
 * fromFile() reads a file and hands it to merged(), which copies the base and passes each section
 * to mergeSection(); that parses entry by entry with buttonFrom() or axisFrom(). Names go through
 * the canonical functions, so what is stored is in SDL's spelling or that of the mouse table.
 * Parsers return a reason and no value on failure; mergeSection() logs it and leaves the copied
 * base entry in place.
 */
#include "engine/desktop/Bindings.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

using json = nlohmann::json;

// Serves both directions: canonicalMouse() takes the spelling from here and mouseButtonFromName()
// the number.
constexpr std::array<std::pair<const char*, int>, 5> kMouseButtons{{
    {"left", SDL_BUTTON_LEFT},
    {"middle", SDL_BUTTON_MIDDLE},
    {"right", SDL_BUTTON_RIGHT},
    {"x1", SDL_BUTTON_X1},
    {"x2", SDL_BUTTON_X2},
}};

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string canonicalMouse(const std::string& name) {
  const std::string l = lower(name);
  for (const auto& [n, b] : kMouseButtons) {
    if (l == n) return n;
  }
  return "";
}

// A list of names, each checked; the first bad one makes the whole list bad so a typo is not
// silently half-applied. Returns the reason in `why`.
std::optional<std::vector<std::string>> nameList(const json& j, std::string (*canon)(const std::string&),
                                                 std::string& why) {
  if (!j.is_array()) {
    why = jsonExcerpt(j) + " is not a list of names";
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (const auto& v : j) {
    // A value that is not a string becomes "" and so fails in the same way as an unknown name.
    const std::string c = v.is_string() ? canon(v.get<std::string>()) : "";
    if (c.empty()) {
      why = "unknown name " + jsonExcerpt(v);
      return std::nullopt;
    }
    // Compared after canonical spelling, so "space" and "Space" count as one key; the first
    // position is kept.
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
  return out;
}

// Starts from an empty binding, not from the base one. A field left out therefore ends up empty:
// {"keys": ["F"]} for "Fire1" also removes its mouse and gamepad controls.
std::optional<ButtonBinding> buttonFrom(const json& j, std::string& why) {
  if (!j.is_object()) {
    why = jsonExcerpt(j) + " is not an object";
    return std::nullopt;
  }
  ButtonBinding b;
  const std::pair<const char*, std::string (*)(const std::string&)> fields[] = {
      {"keys", canonicalKeyName}, {"mouse", canonicalMouse}, {"gamepad", canonicalGamepadButton}};
  // Must stay in the same order as fields, since one index picks both the name check and the list
  // it fills.
  std::vector<std::string>* slots[] = {&b.keys, &b.mouse, &b.gamepad};
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (size_t i = 0; i < 3; ++i) {
      if (key != fields[i].first) continue;
      known = true;
      auto list = nameList(value, fields[i].second, why);
      if (!list) {
        why = "\"" + key + "\": " + why;
        return std::nullopt;
      }
      *slots[i] = std::move(*list);
    }
    if (!known) {
      why = "unknown field \"" + key + "\"";
      return std::nullopt;
    }
  }
  return b;
}

// Like buttonFrom(), starts from an empty binding: an omitted "gamepad" means no stick axis and an
// omitted "invert" means false, whatever the base entry had.
std::optional<AxisBinding> axisFrom(const json& j, std::string& why) {
  if (!j.is_object()) {
    why = jsonExcerpt(j) + " is not an object";
    return std::nullopt;
  }
  AxisBinding a;
  for (const auto& [key, value] : j.items()) {
    if (key == "negative" || key == "positive") {
      auto list = nameList(value, canonicalKeyName, why);
      if (!list) {
        why = "\"" + key + "\": " + why;
        return std::nullopt;
      }
      (key == "negative" ? a.negative : a.positive) = std::move(*list);
    } else if (key == "gamepad") {
      // An empty string is a valid way to ask for no axis, so a value of the wrong type becomes
      // "?" instead, which is no axis name and ends in the error below.
      const std::string c = value.is_string() ? value.get<std::string>() : "?";
      a.gamepadAxis = c.empty() ? "" : canonicalGamepadAxis(c);
      if (!c.empty() && a.gamepadAxis.empty()) {
        why = "\"gamepad\": unknown axis " + jsonExcerpt(value);
        return std::nullopt;
      }
    } else if (key == "invert") {
      if (!value.is_boolean()) {
        why = "\"invert\": " + jsonExcerpt(value) + " is not true or false";
        return std::nullopt;
      }
      a.invert = value.get<bool>();
    } else {
      why = "unknown field \"" + key + "\"";
      return std::nullopt;
    }
  }
  return a;
}

// Lays one section over a map that already holds the base entries. Each entry is taken whole or
// not at all, and a bad one does not stop the rest; bad is only ever raised here, so one flag can
// serve both sections.
template <class T, class Parse>
void mergeSection(std::map<std::string, T, std::less<>>& into, const json& section,
                  const std::string& where, Parse parse, bool& bad) {
  if (!section.is_object()) {
    bad = true;
    log::warn(where + ": " + jsonExcerpt(section) + " is not an object; using the defaults");
    return;
  }
  for (const auto& [name, value] : section.items()) {
    std::string why;
    if (name.empty()) {
      bad = true;
      log::warn(where + ": an empty name; dropped");
      continue;
    }
    if (auto parsed = parse(value, why)) {
      into[name] = std::move(*parsed);
    } else {
      bad = true;
      // Asked of the map being filled, which began as a copy of the base, so a name found here
      // keeps a working binding.
      const bool hasDefault = into.count(name) > 0;
      log::warn(where + " \"" + name + "\": " + why + (hasDefault ? "; using the default" : "; dropped"));
    }
  }
}

}  // namespace

// Goes from name to scancode and back, so any letter case SDL accepts comes out in SDL's own
// spelling: "space" becomes "Space". That makes stored names comparable as plain strings.
std::string canonicalKeyName(const std::string& name) {
  if (name.empty()) return "";
  const SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
  if (sc == SDL_SCANCODE_UNKNOWN) return "";
  return SDL_GetScancodeName(sc);
}

std::string canonicalGamepadButton(const std::string& name) {
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(lower(name).c_str());
  // Empty is the failure value that nameList() tests for.
  if (b == SDL_CONTROLLER_BUTTON_INVALID) return "";
  return SDL_GameControllerGetStringForButton(b);
}

std::string canonicalGamepadAxis(const std::string& name) {
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(lower(name).c_str());
  if (a == SDL_CONTROLLER_AXIS_INVALID) return "";
  return SDL_GameControllerGetStringForAxis(a);
}

int mouseButtonFromName(const std::string& name) {
  const std::string l = lower(name);
  for (const auto& [n, b] : kMouseButtons) {
    if (l == n) return b;
  }
  // SDL numbers mouse buttons from 1, which leaves 0 free to mean unknown.
  return 0;
}

// Button lists are given in the order keys, mouse, gamepad; axes as negative keys, positive keys,
// stick axis, invert. Controls may be shared: Escape drives both Cancel and Pause, and the pad's
// "a" both Jump and Submit.
Bindings Bindings::defaults() {
  Bindings b;
  b.axes["Horizontal"] = {{"A", "Left"}, {"D", "Right"}, "leftx", false};
  b.axes["Vertical"] = {{"S", "Down"}, {"W", "Up"}, "lefty", true};
  b.buttons["Jump"] = {{"Space"}, {}, {"a"}};
  b.buttons["Fire1"] = {{"Left Ctrl"}, {"left"}, {"x"}};
  b.buttons["Fire2"] = {{"Left Alt"}, {"right"}, {"b"}};
  b.buttons["Fire3"] = {{"Left Shift"}, {"middle"}, {"y"}};
  b.buttons["Submit"] = {{"Return", "Keypad Enter"}, {}, {"a"}};
  b.buttons["Cancel"] = {{"Escape"}, {}, {"b"}};
  // Moving the focus of a menu: the arrow keys and the pad's d-pad.
  b.buttons["NavigateUp"] = {{"Up"}, {}, {"dpup"}};
  b.buttons["NavigateDown"] = {{"Down"}, {}, {"dpdown"}};
  b.buttons["NavigateLeft"] = {{"Left"}, {}, {"dpleft"}};
  b.buttons["NavigateRight"] = {{"Right"}, {}, {"dpright"}};
  b.buttons["Pause"] = {{"Escape"}, {}, {"start"}};
  return b;
}

// Writes every field, even empty lists, in the form merged() reads. Since a parsed entry replaces
// the base one whole, a control the player removed stays removed after loading.
json Bindings::toJson() const {
  json j = {{"buttons", json::object()}, {"axes", json::object()}};
  for (const auto& [name, b] : buttons) {
    j["buttons"][name] = {{"keys", b.keys}, {"mouse", b.mouse}, {"gamepad", b.gamepad}};
  }
  for (const auto& [name, a] : axes) {
    j["axes"][name] = {{"negative", a.negative},
                       {"positive", a.positive},
                       {"gamepad", a.gamepadAxis},
                       {"invert", a.invert}};
  }
  return j;
}

Bindings Bindings::merged(const Bindings& base, const json& j, const std::string& where,
                          bool* anyBad) {
  Bindings out = base;
  bool bad = false;
  // Cleared before any return, so the caller's flag never keeps an old value; the pointer may be
  // null, hence the local flag for the sections.
  if (anyBad) *anyBad = false;
  if (!j.is_object()) {
    if (anyBad) *anyBad = true;
    log::warn(where + ": " + jsonExcerpt(j) + " is not an object; using the defaults");
    return out;
  }
  for (const auto& [key, value] : j.items()) {
    if (key == "buttons") {
      // The section name extends the log prefix, so a bad key reads like: settings.json:
      // bindings.buttons "Jump": "keys": unknown name, and so on.
      mergeSection(out.buttons, value, where + ".buttons", buttonFrom, bad);
    } else if (key == "axes") {
      mergeSection(out.axes, value, where + ".axes", axisFrom, bad);
    } else {
      bad = true;
      log::warn(where + ": unknown key \"" + key + "\"; dropped");
    }
  }
  if (anyBad) *anyBad = bad;
  return out;
}

Bindings Bindings::fromFile(const Bindings& base, const std::filesystem::path& file, bool* anyBad) {
  if (anyBad) *anyBad = false;
  std::error_code ec;
  // A missing file is not an error and leaves anyBad false, while one that exists but cannot be
  // read or parsed sets it. The error_code form keeps a failed check from throwing.
  if (!std::filesystem::exists(file, ec)) {
    log::info("input: no " + file.string() + "; the engine's default bindings only");
    return base;
  }
  json j;
  std::string error;
  if (!readJsonFile(file, j, error)) {
    if (anyBad) *anyBad = true;
    log::warn("input: " + error + "; the engine's default bindings only");
    return base;
  }
  return merged(base, j, file.filename().string(), anyBad);
}

}  // namespace eng
