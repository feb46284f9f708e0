/*
 * Keeps a PlayerSettings port and the desktop Settings in step. The constructor copies Settings
 * into the port and installs it; from then on each change the port reports goes through store,
 * which copies it back, applies it and saves it. The Settings object is held by reference and must
 * outlive the bridge.
 */
#include "engine/desktop/SettingsBridge.h"

#include <SDL.h>

namespace eng {

SettingsBridge::SettingsBridge(Settings& settings, std::filesystem::path file, std::vector<std::string> actions)
    : settings_(settings), file_(std::move(file)) {
  PlayerSettingsValues v;
  v.masterVolume = settings.masterVolume;
  v.effectsVolume = settings.effectsVolume;
  v.musicVolume = settings.musicVolume;
  v.fullscreen = settings.fullscreen;
  v.vsync = settings.vsync;
  v.width = settings.width;
  v.height = settings.height;
  v.graphics = settings.graphics;
  for (const std::string& name : actions) {
    auto it = settings.bindings.buttons.find(name);
    // An action without a button binding is left out of the port's list.
    if (it == settings.bindings.buttons.end()) continue;
    v.actions.push_back({name, it->second.keys, it->second.gamepad});
  }
  port_.reset(std::move(v));
  // Set after reset, so the initial fill cannot reach store and write the file.
  port_.onChanged = [this](const PlayerSettingsValues& values) { store(values); };
  installPlayerSettings(&port_);
}

SettingsBridge::~SettingsBridge() {
  // Another port may have been installed since; that one is left in place.
  if (&playerSettings() == &port_) installPlayerSettings(nullptr);
}

void SettingsBridge::store(const PlayerSettingsValues& v) {
  settings_.masterVolume = v.masterVolume;
  settings_.effectsVolume = v.effectsVolume;
  settings_.musicVolume = v.musicVolume;
  settings_.fullscreen = v.fullscreen;
  settings_.vsync = v.vsync;
  settings_.width = v.width;
  settings_.height = v.height;
  settings_.graphics = v.graphics;
  for (const ActionBinding& a : v.actions) {
    // Only keys and gamepad are replaced; the binding's other fields keep their values.
    ButtonBinding& b = settings_.bindings.buttons[a.action];
    b.keys = a.keys;
    b.gamepad = a.gamepad;
  }
  if (apply) apply(settings_);
  if (!file_.empty()) settings_.save(file_);
}

bool SettingsBridge::capture(const SDL_Event& e) {
  if (!port_.rebinding()) return false;
  if (e.type == SDL_KEYDOWN) {
    // Repeats are swallowed, not offered, so a key still held from starting the rebind does not
    // bind itself.
    if (e.key.repeat) return true;
    if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
      port_.cancelRebind();
      return true;
    }
    const std::string name = canonicalKeyName(SDL_GetScancodeName(e.key.keysym.scancode));
    // A key SDL has no name for is swallowed as well, without being offered.
    if (!name.empty()) port_.offer(BindDevice::keyboard, name);
    return true;
  }
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
    if (name) port_.offer(BindDevice::gamepad, canonicalGamepadButton(name));
    return true;
  }
  // The release of what was pressed to start the rebind, and anything else, passes.
  return false;
}

}  // namespace eng
