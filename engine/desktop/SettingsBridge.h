#pragma once
// Joins the desktop's Settings (the settings file) to the engine's PlayerSettings, so that a
// game's settings screen changes volumes, display and the game's key and pad bindings without
// knowing SDL: each change is copied into the Settings, handed to `apply` (window, audio,
// input) and written to the file at once. While a rebind waits, capture() takes the next key
// or pad button from the event stream (Escape gives up).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/desktop/Settings.h"
#include "engine/platform/PlayerSettings.h"

union SDL_Event;

namespace eng {

class SettingsBridge {
 public:
  // `actions`: the game's own buttons, the ones its players rebind, in the order listed.
  // An empty `file`: changes apply but are not written.
  SettingsBridge(Settings& settings, std::filesystem::path file, std::vector<std::string> actions);
  ~SettingsBridge();
  SettingsBridge(const SettingsBridge&) = delete;
  SettingsBridge& operator=(const SettingsBridge&) = delete;

  PlayerSettings& port() { return port_; }
  std::function<void(const Settings&)> apply;

  // True when the event was taken by a waiting rebind (the game must not see it).
  bool capture(const SDL_Event& e);

 private:
  void store(const PlayerSettingsValues& v);

  Settings& settings_;
  std::filesystem::path file_;
  PlayerSettings port_;
};

}  // namespace eng
