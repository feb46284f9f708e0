#pragma once
// A pressable button. A click (press and release over it) calls the scene's `onClick` list
// in order, then the code listeners of `clicked` in the order they were added.
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiListener.h"

namespace eng {

class Button : public Selectable {
 public:
  std::vector<UiListener> onClick;
  Event<> clicked;  // listeners added from code; clear() drops them all

  // What a click does: nothing unless live and interactable.
  void Press();
  void onPointerClick(const PointerEvent& e) override { Press(); }
};

}  // namespace eng
