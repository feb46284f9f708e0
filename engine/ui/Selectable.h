#pragma once
// The base of elements that take the pointer (buttons, sliders, the stick): a pressable flag
// and the tint it gives its target graphic while normal, pressed or not pressable. Tints apply
// at once (no fades), so headless runs see the same state a frame shows. One finger (or the
// mouse) presses it at a time: the event system sends the drags and the release of that one
// only, and a press by another while it is pressed does not reach it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace eng {

struct PointerEvent {
  vec2 position;  // screen pixels, top-left origin
};

class Selectable : public Component {
 public:
  bool interactable = true;  // pressable
  Ref<Graphic> targetGraphic;  // empty: the graphic on the same object
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool pressed() const { return pressed_; }
  Color currentTint() const { return !interactable ? disabledColor : pressed_ ? pressedColor : normalColor; }
  void SetInteractable(bool on) { interactable = on; }

  void awake() override;
  void onDisable() override;

  // From the event system, only while live; interactable is checked by each kind. Positions
  // are those of the finger or mouse that pressed.
  virtual void onPointerDown(const PointerEvent& e);
  virtual void onPointerUp(const PointerEvent& e);
  virtual void onPointerClick(const PointerEvent& e) {}
  virtual void onDrag(const PointerEvent& e) {}
  // Pushes the current tint to the target graphic (each layout pass).
  void applyTint();

 protected:
  Selectable() = default;

 private:
  bool pressed_ = false;
};

}  // namespace eng
