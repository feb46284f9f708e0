#pragma once
// What a settings screen may read and change of the player's settings: volumes, display and
// the bindings of the game's own actions, without knowing the front end. The desktop front end
// installs one that applies each change to the window, audio and input at once and writes the
// settings file; headless runs (and tests) get this in-memory one.
//
// Rebinding: beginRebind(action, device) waits for the next key (or pad button); the front end
// offers what was pressed with offer(), which makes it the action's one control on that device.
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/GraphicsOptions.h"

namespace eng {

enum class BindDevice { keyboard = 0, gamepad = 1 };

struct ActionBinding {
  std::string action;
  std::vector<std::string> keys;     // key names as the settings file writes them
  std::vector<std::string> gamepad;  // pad control names
};

struct PlayerSettingsValues {
  float masterVolume = 1, effectsVolume = 1, musicVolume = 1;
  bool fullscreen = false, vsync = true;
  int width = 1280, height = 720;
  GraphicsOptions graphics;
  std::vector<ActionBinding> actions;  // in the order a screen lists them
};

class PlayerSettings {
 public:
  enum class Volume { master = 0, effects = 1, music = 2 };

  virtual ~PlayerSettings() = default;

  const PlayerSettingsValues& values() const { return values_; }
  // Replaces everything without announcing it (the front end's start).
  void reset(PlayerSettingsValues v);

  float volume(Volume which) const;
  void setVolume(Volume which, float value);  // clamped to 0..1
  void setFullscreen(bool on);
  void setVsync(bool on);
  void setResolution(int width, int height);  // within the file's limits, else ignored
  void setGraphicsQuality(GraphicsQuality quality);
  void setRenderScale(float scale);  // 0: automatic; else kMinScale..1, other values ignored
  // Window sizes a screen offers, smallest first (the current one among them).
  std::vector<std::pair<int, int>> resolutions() const;

  const ActionBinding* action(const std::string& name) const;
  // The controls on one device, joined for a label ("Space", "a"); "-" for none.
  std::string bindingText(const std::string& name, BindDevice device) const;
  // Other actions that share a control of this one on that device.
  std::vector<std::string> conflicts(const std::string& name, BindDevice device) const;

  void beginRebind(const std::string& name, BindDevice device);
  void cancelRebind();
  bool rebinding() const { return !rebindAction_.empty(); }
  const std::string& rebindAction() const { return rebindAction_; }
  BindDevice rebindDevice() const { return rebindDevice_; }
  // The control pressed while waiting: true when it was taken.
  bool offer(BindDevice device, const std::string& control);

  // Runs after each change, with the new values (the front end applies and saves there).
  std::function<void(const PlayerSettingsValues&)> onChanged;

 private:
  void changed();

  PlayerSettingsValues values_;
  std::string rebindAction_;
  BindDevice rebindDevice_ = BindDevice::keyboard;
};

// The front end's settings, or an in-memory one while none is installed.
PlayerSettings& playerSettings();
void installPlayerSettings(PlayerSettings* settings);  // null: back to the in-memory one

}  // namespace eng
