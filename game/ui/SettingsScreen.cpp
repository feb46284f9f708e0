/*
 * Shows the player settings and hands each change on to eng::playerSettings(), keeping no copy of
 * the values here. The setters only write to that store; Refresh, run on opening and on every
 * update, reads it back into the sliders, labels, choice buttons and action rows. Rebinding a
 * control spans several frames: rebind starts the wait in the store, and Refresh shows the prompt
 * for as long as the store reports one.
 */
#include "game/ui/SettingsScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PlayerSettings.h"
#include "game/core/Sounder.h"

TIDEMAW_COMPONENT(SettingsScreen) {
  d.field("master", &SettingsScreen::master);
  d.field("effects", &SettingsScreen::effects);
  d.field("music", &SettingsScreen::music);
  d.field("master_value", &SettingsScreen::master_value);
  d.field("effects_value", &SettingsScreen::effects_value);
  d.field("music_value", &SettingsScreen::music_value);
  d.field("fullscreen_label", &SettingsScreen::fullscreen_label);
  d.field("vsync_label", &SettingsScreen::vsync_label);
  d.field("resolution_label", &SettingsScreen::resolution_label);
  d.field("quality_choices", &SettingsScreen::quality_choices);
  d.field("scale_choices", &SettingsScreen::scale_choices);
  d.field("scale_steps", &SettingsScreen::scale_steps);
  d.field("choice_color", &SettingsScreen::choice_color);
  d.field("chosen_color", &SettingsScreen::chosen_color);
  d.field("rows", &SettingsScreen::rows);
  d.field("status", &SettingsScreen::status);
  d.field("return_to", &SettingsScreen::return_to);
  d.method("Open", &SettingsScreen::Open);
  d.method("Close", &SettingsScreen::Close);
  d.method("SetMaster", &SettingsScreen::SetMaster);
  d.method("SetEffects", &SettingsScreen::SetEffects);
  d.method("SetMusic", &SettingsScreen::SetMusic);
  d.method("ToggleFullscreen", &SettingsScreen::ToggleFullscreen);
  d.method("ToggleVsync", &SettingsScreen::ToggleVsync);
  d.method("NextResolution", &SettingsScreen::NextResolution);
  d.method("SetQuality", &SettingsScreen::SetQuality);
  d.method("SetRenderScale", &SettingsScreen::SetRenderScale);
  d.method("RebindKey", &SettingsScreen::RebindKey);
  d.method("RebindPad", &SettingsScreen::RebindPad);
}

namespace {

using Volume = eng::PlayerSettings::Volume;

void click() {
  if (Sounder* s = Sounder::Instance.get()) s->PlayButtonSound();
}
void setText(const eng::Ref<eng::Text>& t, const std::string& s) {
  // Refresh comes through here every update, so a text that has not changed is not set again.
  if (t && t->text != s) t->SetText(s);
}
// Rounds to the nearest whole percent: 0.456 gives 46%, where a plain cast would cut it to 45%.
std::string percent(float v) { return std::to_string(int(std::lround(v * 100))) + "%"; }
void mark(const eng::Ref<eng::Image>& button, bool chosen, const eng::Color& yes, const eng::Color& no) {
  if (eng::Image* image = button.get()) image->color = chosen ? yes : no;
}
// Gives null when the row, the child or its Text is missing, and Refresh then passes over that
// label.
eng::Text* childText(eng::GameObject* row, const char* path) {
  eng::GameObject* go = row ? row->findChild(path) : nullptr;
  return go ? go->getComponent<eng::Text>() : nullptr;
}

}  // namespace

void SettingsScreen::Open() {
  gameObject()->setActive(true);
  // Filled at once, so the screen does not wait for its next update to show the present values.
  Refresh();
}

void SettingsScreen::Close() {
  click();
  // The wait for a new control lives in the player settings, not in this object, so hiding the
  // screen would not by itself call it off.
  eng::playerSettings().cancelRebind();
  gameObject()->setActive(false);
  if (return_to) return_to->setActive(true);
}

void SettingsScreen::SetMaster(float v) { eng::playerSettings().setVolume(Volume::master, v); }
void SettingsScreen::SetEffects(float v) { eng::playerSettings().setVolume(Volume::effects, v); }
void SettingsScreen::SetMusic(float v) { eng::playerSettings().setVolume(Volume::music, v); }

void SettingsScreen::ToggleFullscreen() {
  click();
  eng::playerSettings().setFullscreen(!eng::playerSettings().values().fullscreen);
}

void SettingsScreen::ToggleVsync() {
  click();
  eng::playerSettings().setVsync(!eng::playerSettings().values().vsync);
}

void SettingsScreen::NextResolution() {
  click();
  eng::PlayerSettings& s = eng::playerSettings();
  const auto list = s.resolutions();
  const std::pair<int, int> now{s.values().width, s.values().height};
  auto it = std::find(list.begin(), list.end(), now);
  // Steps to the entry after the present size and wraps round: in a list of three, the third leads
  // to the first. A size that is not in the list also goes to the first.
  const auto next = (it == list.end() || std::next(it) == list.end()) ? list.front() : *std::next(it);
  s.setResolution(next.first, next.second);
}

void SettingsScreen::SetQuality(int level) {
  click();
  // The level is a plain int from the caller, so it is checked against the ends of the enum before
  // the cast. A rejected level still clicks but changes nothing.
  if (level < int(eng::GraphicsQuality::low) || level > int(eng::GraphicsQuality::high)) return;
  eng::playerSettings().setGraphicsQuality(eng::GraphicsQuality(level));
}

void SettingsScreen::SetRenderScale(int step) {
  click();
  // The range is that of scale_steps, not of scale_choices: a button with no step behind it only
  // clicks.
  if (step < 0 || size_t(step) >= scale_steps.size()) return;
  eng::playerSettings().setRenderScale(scale_steps[size_t(step)]);
}

void SettingsScreen::RebindKey(int row) { rebind(row, int(eng::BindDevice::keyboard)); }
void SettingsScreen::RebindPad(int row) { rebind(row, int(eng::BindDevice::gamepad)); }

// Starts the wait for a new control, or gives it up on a repeated press. The row is an index into
// the settings' action list, in the same order in which Refresh fills the rows. Both the action
// and the device must match to count as a repeat, so pressing the pad control while the key of the
// same action waits begins a pad wait.
void SettingsScreen::rebind(int row, int device) {
  click();
  eng::PlayerSettings& s = eng::playerSettings();
  const auto& actions = s.values().actions;
  if (row < 0 || size_t(row) >= actions.size()) return;
  const std::string& name = actions[size_t(row)].action;
  // A second press on the same control gives up the wait.
  if (s.rebinding() && s.rebindAction() == name && int(s.rebindDevice()) == device) s.cancelRebind();
  else s.beginRebind(name, eng::BindDevice(device));
}

// Asks the settings, for every action and device, which other actions share the binding. If Attack
// and Jump share a key, the pair turns up from both sides: Attack's turn writes it, and Jump's
// turn skips it because Attack sorts first. With no conflicts the result is empty, which clears
// the status line.
std::string SettingsScreen::conflictText() const {
  const eng::PlayerSettings& s = eng::playerSettings();
  std::string out;
  for (const auto& a : s.values().actions) {
    for (eng::BindDevice d : {eng::BindDevice::keyboard, eng::BindDevice::gamepad}) {
      for (const std::string& other : s.conflicts(a.action, d)) {
        if (other < a.action) continue;  // each pair once
        if (!out.empty()) out += "; ";
        out += a.action + " and " + other + " share " + s.bindingText(a.action, d);
      }
    }
  }
  return out.empty() ? out : "Shared: " + out;
}

void SettingsScreen::Refresh() {
  const eng::PlayerSettings& s = eng::playerSettings();
  const auto& v = s.values();
  // Set without notifying, because a slider moved from here must not count as a change by the
  // player and write back to the settings on every refresh.
  if (master) master->setValueWithoutNotify(v.masterVolume);
  if (effects) effects->setValueWithoutNotify(v.effectsVolume);
  if (music) music->setValueWithoutNotify(v.musicVolume);
  setText(master_value, percent(v.masterVolume));
  setText(effects_value, percent(v.effectsVolume));
  setText(music_value, percent(v.musicVolume));
  setText(fullscreen_label, std::string("Full screen: ") + (v.fullscreen ? "on" : "off"));
  setText(vsync_label, std::string("Vsync: ") + (v.vsync ? "on" : "off"));
  setText(resolution_label, "Window: " + std::to_string(v.width) + " x " + std::to_string(v.height));
  // Entry i is marked when i equals the number of the quality level, so the buttons must stand in
  // the order of the enum.
  for (size_t i = 0; i < quality_choices.size(); ++i)
    mark(quality_choices[i], int(i) == int(v.graphics.quality), chosen_color, choice_color);
  // A scale the file holds between the steps marks none of them.
  for (size_t i = 0; i < scale_choices.size(); ++i)
    mark(scale_choices[i], i < scale_steps.size() && scale_steps[i] == v.graphics.renderScale, chosen_color, choice_color);
  // The scene may hold more rows than there are actions: with 8 rows and 6 actions, rows 6 and 7
  // are switched off. Actions beyond the last row are not listed.
  for (size_t i = 0; i < rows.size(); ++i) {
    eng::GameObject* row = rows[i].get();
    if (!row) continue;
    const bool used = i < v.actions.size();
    row->setActive(used);
    if (!used) continue;
    const auto& a = v.actions[i];
    // This looks at the action alone; the device is compared for each label below, so only one of
    // the row's two labels shows the prompt.
    const bool waiting = s.rebinding() && s.rebindAction() == a.action;
    if (eng::Text* t = childText(row, "Name")) t->SetText(a.action);
    if (eng::Text* t = childText(row, "Key/Label"))
      t->SetText(waiting && s.rebindDevice() == eng::BindDevice::keyboard ? "press a key" : s.bindingText(a.action, eng::BindDevice::keyboard));
    if (eng::Text* t = childText(row, "Pad/Label"))
      t->SetText(waiting && s.rebindDevice() == eng::BindDevice::gamepad ? "press a button" : s.bindingText(a.action, eng::BindDevice::gamepad));
  }
  // A running wait takes over the status line, and the conflicts come back when it ends.
  if (s.rebinding()) {
    setText(status, "Press the new " + std::string(s.rebindDevice() == eng::BindDevice::keyboard ? "key" : "pad button") +
                        " for " + s.rebindAction() + " (Escape or a second click gives up)");
  } else {
    setText(status, conflictText());
  }
}

// Polling picks up changes that no method here is told of, such as a rebind that ends when the
// player presses the new key.
void SettingsScreen::update() { Refresh(); }
