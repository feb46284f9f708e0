#pragma once
// A small label that shows which key or pad button presses an on-screen control, in the
// form of the device the player last used: "J" after a key, "X" after a pad button, nothing
// while playing by touch (or before any device was used). The label's object is switched off
// while it has nothing to say.
//
//   { "type": "ShortcutHint", "button": "Attack", "label": "HUD/Actions/Attack/Hint/Text" }
#include <string>

#include "engine/core/Component.h"
#include "engine/platform/Input.h"
#include "engine/ui/Text.h"

namespace eng {

class ShortcutHint : public Component {
 public:
  std::string button;  // an input button name, e.g. "Attack"
  Ref<Text> label;
  Ref<GameObject> badge;  // switched on and off with the hint; empty: the label's own object

  void update() override;

 private:
  InputDevice shown_ = InputDevice::none;
  bool first_ = true;
};

}  // namespace eng
