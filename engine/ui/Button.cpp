#include "engine/ui/Button.h"

#include <exception>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace eng {

TIDEMAW_COMPONENT(Button) {
  d.inherit<Selectable>();
  d.field("onClick", &Button::onClick);
  d.method("Press", &Button::Press);
}

void Button::Press() {
  if (!isActiveAndEnabled() || !interactable) return;
  invokeListeners(onClick, *this, "onClick");
  // A throwing code listener must not take the frame down with it.
  try {
    clicked.raise();
  } catch (const std::exception& e) {
    if (Scene* s = gameObject()->scene()) s->logFailure(this, "clicked", e.what());
  }
}

}  // namespace eng
