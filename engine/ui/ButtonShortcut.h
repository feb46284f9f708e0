#pragma once
// Presses the Button on its object when a named input button goes down (a key, a pad
// button), so keyboard, gamepad and touch all go through the same Button: its
// pressable flag and whatever its click list does (cooldowns included) hold for each.
// One press of a key presses one button: a panel it opens does not take the same press
// for a shortcut of its own (Tab opening a menu whose close button also listens to Tab).
#include <string>

#include "engine/core/Component.h"

namespace eng {

class Button;

class ButtonShortcut : public Component {
 public:
  std::string button;  // an input button name, e.g. "Jump"

  void update() override;

  // Whether a tap at the Button would press it now: it is interactable and the topmost
  // pointer target at its centre, so nothing hidden, switched off or covered by a panel
  // is pressed from a key.
  static bool pressable(const Button& b);
};

}  // namespace eng
