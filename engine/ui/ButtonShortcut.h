#pragma once
// Presses the Button on its object when a named input button goes down (a key, a pad
// button), so keyboard, gamepad and touch all go through the same Button: its
// pressable flag and whatever its click list does (cooldowns included) hold for each.
#include <string>

#include "engine/core/Component.h"

namespace eng {

class Button;

class ButtonShortcut : public Component {
 public:
  std::string button;  // an input button name, e.g. "Jump"

  void update() override;

  // Whether the Button here would take a press now: live, pressable and not hidden by a
  // switched-off canvas above it.
  static bool pressable(const Button& b);
};

}  // namespace eng
