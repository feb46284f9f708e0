/*
 * Compares the input's last device with the one shown and, when they differ, rewrites the label
 * and switches its object on or off.
 */
#include "engine/ui/ShortcutHint.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {

TIDEMAW_COMPONENT(ShortcutHint) {
  d.field("button", &ShortcutHint::button);
  d.field("label", &ShortcutHint::label);
  d.field("badge", &ShortcutHint::badge);
}

// Only a change of device touches the label: one comparison a frame otherwise.
void ShortcutHint::update() {
  const Input& in = engine().input();
  const InputDevice d = in.lastDevice();
  // The first update goes through whatever the device: shown_ starts as none, so without first_ a
  // label would keep its authored text until some device was used.
  if (!first_ && d == shown_) return;
  first_ = false;
  shown_ = d;
  const bool keys = d == InputDevice::keyboard || d == InputDevice::gamepad;
  const std::string& hint = keys ? in.buttonHint(button, d) : std::string();
  Text* t = label.get();
  if (t) t->text = hint;
  GameObject* shown = badge ? badge.get() : (t ? t->gameObject() : nullptr);
  if (shown) shown->setActive(!hint.empty());
}

}  // namespace eng
