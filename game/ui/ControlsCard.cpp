#include "game/ui/ControlsCard.h"

#include <algorithm>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/Prefs.h"
#include "game/core/Sounder.h"

TIDEMAW_COMPONENT(ControlsCard) {
  d.field("panel", &ControlsCard::panel);
  d.field("tutorial", &ControlsCard::tutorial);
  d.field("actions", &ControlsCard::actions);
  d.field("keyboard", &ControlsCard::keyboard);
  d.field("gamepad", &ControlsCard::gamepad);
  d.field("names", &ControlsCard::names);
  d.field("controls", &ControlsCard::controls);
  d.field("close_buttons", &ControlsCard::close_buttons);
  d.method("Show", &ControlsCard::Show);
  d.method("Close", &ControlsCard::Close);
}

namespace {

// The hints of one device for a comma-separated list of input names (axis names hold
// spaces), joined by spaces, each once ("W A S D", "Left stick").
std::string hintsOf(std::string_view list, eng::InputDevice device) {
  const eng::Input& in = eng::input();
  std::vector<std::string_view> seen;
  std::string out;
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    std::string_view name = list.substr(0, comma);
    list.remove_prefix(std::min(comma + 1, list.size()));
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) continue;
    const std::string& hint = in.buttonHint(name, device);
    if (hint.empty() || std::find(seen.begin(), seen.end(), hint) != seen.end()) continue;
    seen.push_back(hint);
    if (!out.empty()) out += ' ';
    out += hint;
  }
  return out;
}

}  // namespace

bool ControlsCard::IsOpen() const { return panel && panel->activeSelf(); }

void ControlsCard::start() {
  done_ = eng::prefs().getInt(kShownKey, 0) == 1;
  if (panel && !hold_.held()) panel->setActive(false);
  if (names.size() != controls.size()) {
    eng::log::warn(gameObject()->path() + ": ControlsCard has " + std::to_string(names.size()) + " names for " +
                   std::to_string(controls.size()) + " controls; the extra lines are left out");
  }
}

bool ControlsCard::Fill() {
  std::string a, k, p;
  bool any = false;
  const std::size_t n = std::min(names.size(), controls.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string keys = hintsOf(controls[i], eng::InputDevice::keyboard);
    const std::string pad = hintsOf(controls[i], eng::InputDevice::gamepad);
    if (keys.empty() && pad.empty()) continue;  // an action nothing presses is not worth a line
    any = true;
    const char* sep = a.empty() ? "" : "\n";
    a += sep + names[i];
    k += sep + (keys.empty() ? std::string("-") : keys);
    p += sep + (pad.empty() ? std::string("-") : pad);
  }
  if (!any) return false;
  if (actions) actions->SetText(a);
  if (keyboard) keyboard->SetText(k);
  if (gamepad) gamepad->SetText(p);
  return true;
}

void ControlsCard::Show() {
  if (IsOpen() || !panel) return;
  if (!Fill()) return;
  panel->setActive(true);
  hold_.hold();
  openedFrame_ = eng::Time::frameCount();
}

void ControlsCard::Close() {
  if (!IsOpen()) return;
  if (Sounder* s = Sounder::Instance.get()) s->PlayButtonSound();
  panel->setActive(false);
  hold_.release();
  done_ = true;
  eng::prefs().setInt(kShownKey, 1);
  eng::prefs().save();
}

void ControlsCard::update() {
  if (IsOpen()) {
    // The press that ended the tutorial (or opened the card) must not also close it.
    if (openedFrame_ == eng::Time::frameCount()) return;
    const eng::Input& in = eng::input();
    for (const std::string& b : close_buttons) {
      if (in.buttonDown(b)) {
        Close();
        return;
      }
    }
    return;
  }
  if (done_) return;
  // After the tutorial: its completion stored and its screen gone.
  if (eng::prefs().getInt("TutorialCompleted", 0) != 1) return;
  if (tutorial && tutorial->activeInHierarchy()) return;
  done_ = true;  // one try a play: bindings do not appear mid-play
  // Keys and pads mean nothing to a player on a touch screen; a later play with a keyboard or
  // pad still gets the card.
  if (eng::input().lastDevice() == eng::InputDevice::touch) return;
  Show();
}
