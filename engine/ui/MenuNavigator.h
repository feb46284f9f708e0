#pragma once
// Keyboard and gamepad for a menu: the arrow keys or the d-pad move a visible focus among the
// pressable buttons and sliders under this object that a tap could reach now, Submit (Enter,
// pad a) presses the focused button, left and right move a focused slider. A menu covered by
// another panel has nothing a tap could reach, so only the menu on top answers.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRect.h"

namespace eng {

class MenuNavigator : public Component {
 public:
  Ref<UiRect> focusFrame;  // put over the focused element (a frame drawn round it)
  Ref<Selectable> first;   // focused first; empty: the topmost-leftmost
  std::string upButton = "NavigateUp", downButton = "NavigateDown";
  std::string leftButton = "NavigateLeft", rightButton = "NavigateRight";
  std::string submitButton = "Submit";
  float sliderStep = 0.1f;  // of the slider's range per press

  Selectable* focused() const { return focused_.get(); }
  void focus(Selectable* s);

  void onEnable() override;
  void update() override;

 private:
  bool reachable(const Selectable& s) const;
  void move(vec2 direction);

  Ref<Selectable> focused_;
};

}  // namespace eng
