#pragma once
// A slider: a value in [minValue, maxValue] set by pressing or dragging along it. Its fill
// and handle rects are re-anchored to show the value. A change calls the scene's
// `onValueChanged` list in order (listeners without an argument get the value), then the
// code listeners of `valueChanged`.
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiListener.h"
#include "engine/ui/UiRect.h"

namespace eng {

enum class SliderDirection { leftToRight = 0, rightToLeft = 1, bottomToTop = 2, topToBottom = 3 };

class Slider : public Selectable {
 public:
  Ref<UiRect> fillRect;    // stretched from the start to the value
  Ref<UiRect> handleRect;  // anchored at the value
  SliderDirection direction = SliderDirection::leftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float value = 0;
  std::vector<UiListener> onValueChanged;
  Event<float> valueChanged;

  // Clamped (and rounded for whole numbers); listeners run only when the value changes.
  void setValue(float v);
  void SetValue(float v) { setValue(v); }
  void setValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

  void onEnable() override;
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  // Re-anchors the fill and handle to the value (each layout pass).
  void updateVisuals();

 private:
  float clamped(float v) const;
  void setFromPointer(vec2 screen);
};

}  // namespace eng
