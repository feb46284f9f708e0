/*
 * Turns pointer presses and releases into a pressed flag, and after each change pushes the tint
 * that follows from it to the target graphic.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"

namespace eng {

TIDEMAW_COMPONENT(Selectable) {
  d.field("interactable", &Selectable::interactable);
  d.field("targetGraphic", &Selectable::targetGraphic);
  d.field("normalColor", &Selectable::normalColor);
  d.field("pressedColor", &Selectable::pressedColor);
  d.field("disabledColor", &Selectable::disabledColor);
  d.method("SetInteractable", &Selectable::SetInteractable);
}

void Selectable::awake() {
  // Runs only when the data named no graphic; an object without one leaves the reference empty,
  // and applyTint then does nothing.
  if (!targetGraphic) targetGraphic = getComponent<Graphic>();
}

// A press does not survive its button being switched off.
void Selectable::onDisable() {
  pressed_ = false;
  applyTint();
}

void Selectable::onPointerDown(const PointerEvent&) {
  pressed_ = true;
  applyTint();
}

void Selectable::onPointerUp(const PointerEvent&) {
  pressed_ = false;
  applyTint();
}

void Selectable::applyTint() {
  if (Graphic* g = targetGraphic.get()) g->setTint(currentTint());
}

}  // namespace eng
