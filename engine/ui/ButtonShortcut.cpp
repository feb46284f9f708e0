/*
 * Presses the Button beside it when the named input goes down, if a pointer could reach that
 * button too.
 */
#include "engine/ui/ButtonShortcut.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_COMPONENT(ButtonShortcut) { d.field("button", &ButtonShortcut::button); }

bool ButtonShortcut::pressable(const Button& b) {
  UiModule* ui = UiModule::current();
  return b.interactable && ui && ui->wouldReceivePointer(b);
}

void ButtonShortcut::update() {
  if (button.empty() || !input().buttonDown(button)) return;
  Button* b = getComponent<Button>();
  if (!b || !pressable(*b)) return;
  // Asked last, so an unpressable button never claims the shortcut; pressable has already ruled
  // out a null module.
  if (!UiModule::current()->takeShortcut(button, Time::frameCount())) return;
  b->Press();
}

}  // namespace eng
