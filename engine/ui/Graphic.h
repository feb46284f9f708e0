#pragma once
// The base of on-screen elements that draw: a colour, whether it takes the pointer, and a
// tint set by a button or slider that targets it (pressed, disabled). The renderer draws
// colour × tint.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Graphic : public Component {
 public:
  Color color;
  // Takes the pointer: it can be pressed, and it hides what lies under it from clicks.
  bool raycastTarget = true;

  Color tint() const { return tint_; }
  void setTint(Color c) { tint_ = c; }
  Color drawColor() const { return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a}; }

  // Natural size in canvas units (a sprite's pixels, a text's measured extent).
  virtual vec2 preferredSize() const { return {0, 0}; }

 protected:
  Graphic() = default;  // only its kinds are made

 private:
  Color tint_;
};

}  // namespace eng
