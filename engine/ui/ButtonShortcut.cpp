#include "engine/ui/ButtonShortcut.h"

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace eng {

TIDEMAW_COMPONENT(ButtonShortcut) { d.field("button", &ButtonShortcut::button); }

bool ButtonShortcut::pressable(const Button& b) {
  if (!b.isActiveAndEnabled() || !b.interactable) return false;
  for (const GameObject* g = b.gameObject(); g; g = g->parent()) {
    for (const Canvas* c : g->getComponents<Canvas>()) {
      if (!c->enabled()) return false;
    }
  }
  return true;
}

void ButtonShortcut::update() {
  if (button.empty() || !input().buttonDown(button)) return;
  Button* b = getComponent<Button>();
  if (b && pressable(*b)) b->Press();
}

}  // namespace eng
