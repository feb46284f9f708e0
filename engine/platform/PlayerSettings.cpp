/*
 * Holds the player's settings in memory and reports changes through onChanged. Each setter drops
 * unusable or unchanged values before it stores and announces, so the callback does not run for
 * nothing. Rebinding spans several calls: beginRebind() records what is awaited, and offer() or
 * cancelRebind() ends the wait.
 */
#include "engine/platform/PlayerSettings.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Built on first use, so it is ready even for a call made during static initialization.
PlayerSettings& fallback() {
  static PlayerSettings s;
  return s;
}
PlayerSettings* installed = nullptr;

constexpr int kMinWidth = 320, kMinHeight = 240, kMaxSide = 16384;

std::vector<std::string>& controls(ActionBinding& a, BindDevice d) { return d == BindDevice::keyboard ? a.keys : a.gamepad; }
const std::vector<std::string>& controls(const ActionBinding& a, BindDevice d) {
  return d == BindDevice::keyboard ? a.keys : a.gamepad;
}

}  // namespace

PlayerSettings& playerSettings() { return installed ? *installed : fallback(); }
// Only the pointer is kept: the caller owns the object and must install another or null before
// destroying it.
void installPlayerSettings(PlayerSettings* settings) { installed = settings; }

void PlayerSettings::reset(PlayerSettingsValues v) {
  values_ = std::move(v);
  // A pending rebind may name an action that the new values no longer have.
  rebindAction_.clear();
}

void PlayerSettings::changed() {
  if (onChanged) onChanged(values_);
}

float PlayerSettings::volume(Volume which) const {
  switch (which) {
    case Volume::master: return values_.masterVolume;
    case Volume::effects: return values_.effectsVolume;
    case Volume::music: return values_.musicVolume;
  }
  return 1;
}

void PlayerSettings::setVolume(Volume which, float value) {
  // NaN would pass through clamp() and never equal the stored value, so it has to stop here.
  if (!std::isfinite(value)) return;
  value = std::clamp(value, 0.f, 1.f);
  float& slot = which == Volume::master ? values_.masterVolume : which == Volume::effects ? values_.effectsVolume : values_.musicVolume;
  if (slot == value) return;
  slot = value;
  changed();
}

void PlayerSettings::setFullscreen(bool on) {
  if (values_.fullscreen == on) return;
  values_.fullscreen = on;
  changed();
}

void PlayerSettings::setVsync(bool on) {
  if (values_.vsync == on) return;
  values_.vsync = on;
  changed();
}

// A size out of range on either side is dropped whole, not clamped: 319x600 changes nothing.
void PlayerSettings::setResolution(int width, int height) {
  if (width < kMinWidth || height < kMinHeight || width > kMaxSide || height > kMaxSide) return;
  if (values_.width == width && values_.height == height) return;
  values_.width = width;
  values_.height = height;
  changed();
}

void PlayerSettings::setGraphicsQuality(GraphicsQuality quality) {
  if (values_.graphics.quality == quality) return;
  values_.graphics.quality = quality;
  changed();
}

void PlayerSettings::setRenderScale(float scale) {
  if (!validRenderScale(scale) || values_.graphics.renderScale == scale) return;
  values_.graphics.renderScale = scale;
  changed();
}

std::vector<std::pair<int, int>> PlayerSettings::resolutions() const {
  std::vector<std::pair<int, int>> out = {{800, 600}, {1024, 768}, {1280, 720}, {1366, 768}, {1600, 900},
                                          {1920, 1080}, {2560, 1440}, {3840, 2160}};
  const std::pair<int, int> now{values_.width, values_.height};
  if (std::find(out.begin(), out.end(), now) == out.end()) {
    out.push_back(now);
    // Pairs sort by width, then height, so 1280x800 lands between 1280x720 and 1366x768.
    std::sort(out.begin(), out.end());
  }
  return out;
}

// The pointer leads into values_.actions, so it must not be kept across a reset().
const ActionBinding* PlayerSettings::action(const std::string& name) const {
  for (const ActionBinding& a : values_.actions) {
    if (a.action == name) return &a;
  }
  return nullptr;
}

std::string PlayerSettings::bindingText(const std::string& name, BindDevice device) const {
  const ActionBinding* a = action(name);
  if (!a || controls(*a, device).empty()) return "-";
  std::string out;
  for (const std::string& c : controls(*a, device)) out += (out.empty() ? "" : ", ") + c;
  return out;
}

std::vector<std::string> PlayerSettings::conflicts(const std::string& name, BindDevice device) const {
  std::vector<std::string> out;
  const ActionBinding* a = action(name);
  if (!a) return out;
  for (const ActionBinding& other : values_.actions) {
    if (other.action == name) continue;
    for (const std::string& c : controls(*a, device)) {
      const auto& theirs = controls(other, device);
      if (std::find(theirs.begin(), theirs.end(), c) != theirs.end()) {
        out.push_back(other.action);
        // One shared control is enough; going on could list the same action twice.
        break;
      }
    }
  }
  return out;
}

// A new call replaces a wait already running, but an unknown name leaves that wait as it was.
void PlayerSettings::beginRebind(const std::string& name, BindDevice device) {
  if (!action(name)) return;
  rebindAction_ = name;
  rebindDevice_ = device;
}

void PlayerSettings::cancelRebind() { rebindAction_.clear(); }

bool PlayerSettings::offer(BindDevice device, const std::string& control) {
  // A press on the other device is refused without ending the wait.
  if (!rebinding() || device != rebindDevice_ || control.empty()) return false;
  for (ActionBinding& a : values_.actions) {
    if (a.action != rebindAction_) continue;
    // Replaces all controls on this device and leaves the other device's alone. A control that
    // another action uses is accepted too; conflicts() reports it.
    controls(a, device) = {control};
  }
  // Cleared before the callback runs, so onChanged sees rebinding() as false and can start another
  // rebind.
  rebindAction_.clear();
  changed();
  return true;
}

}  // namespace eng
