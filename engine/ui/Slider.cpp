/*
 * Turns pointer positions and code calls into a clamped value, and shows that value by
 * re-anchoring two rects. Input flows from the pointer to a fraction of the track, to a value in
 * the range, and on to setValue, which redraws and then tells the listeners. Enabling and
 * setValueWithoutNotify share the same clamping and drawing but stay silent.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_ENUM(SliderDirection, {{"leftToRight", SliderDirection::leftToRight},
                               {"rightToLeft", SliderDirection::rightToLeft},
                               {"bottomToTop", SliderDirection::bottomToTop},
                               {"topToBottom", SliderDirection::topToBottom}});

TIDEMAW_COMPONENT(Slider) {
  d.inherit<Selectable>();
  d.field("fillRect", &Slider::fillRect);
  d.field("handleRect", &Slider::handleRect);
  d.field("direction", &Slider::direction);
  d.field("minValue", &Slider::minValue);
  d.field("maxValue", &Slider::maxValue);
  d.field("wholeNumbers", &Slider::wholeNumbers);
  d.field("value", &Slider::value);
  d.field("onValueChanged", &Slider::onValueChanged);
  d.method("SetValue", &Slider::SetValue);
}

// NaN and infinities become minValue, since std::clamp cannot order NaN. The bounds are sorted
// because it also needs low <= high, so a range given as 10 to 0 still works.
float Slider::clamped(float v) const {
  if (!std::isfinite(v)) v = minValue;
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return wholeNumbers ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) {
  value = clamped(v);
  updateVisuals();
}

void Slider::setValue(float v) {
  const float next = clamped(v);
  // Compared after clamping, so dragging on past the end of the track raises nothing more.
  if (next == value) return;
  value = next;
  updateVisuals();
  invokeListeners(onValueChanged, *this, "onValueChanged", Arg(value));
  try {
    valueChanged.raise(value);
  } catch (const std::exception& e) {
    // A standard exception from a code listener ends here as a log entry, so it does not reach the
    // pointer event or caller that moved the slider.
    if (Scene* s = gameObject()->scene()) s->logFailure(this, "valueChanged", e.what());
  }
}

float Slider::normalizedValue() const {
  const float span = maxValue - minValue;
  if (span == 0 || !std::isfinite(span)) return 0;
  return std::clamp((value - minValue) / span, 0.0f, 1.0f);
}

// Data may hold any number; what the slider shows starts clamped, and nobody is told.
void Slider::onEnable() { setValueWithoutNotify(value); }

namespace {
bool horizontal(SliderDirection d) { return d == SliderDirection::leftToRight || d == SliderDirection::rightToLeft; }
bool reversed(SliderDirection d) { return d == SliderDirection::rightToLeft || d == SliderDirection::topToBottom; }
}  // namespace

void Slider::updateVisuals() {
  const float t = normalizedValue();
  const int axis = horizontal(direction) ? 0 : 1;
  if (UiRect* fill = fillRect.get()) {
    fill->anchorMin = {0, 0};
    fill->anchorMax = {1, 1};
    // The fill grows from the start edge: at t = 0.25 rightToLeft it covers 0.75 to 1, leftToRight
    // 0 to 0.25. The other axis stays fully stretched.
    if (reversed(direction)) fill->anchorMin[axis] = 1 - t;
    else fill->anchorMax[axis] = t;
  }
  if (UiRect* handle = handleRect.get()) {
    handle->anchorMin = {0, 0};
    handle->anchorMax = {1, 1};
    handle->anchorMin[axis] = handle->anchorMax[axis] = reversed(direction) ? 1 - t : t;
  }
}

void Slider::setFromPointer(vec2 screen) {
  // The track is the area the fill stretches over: the fill's parent, else the slider itself.
  GameObject* track = gameObject();
  // The fill itself cannot be the measure: its own extent changes with the value.
  if (UiRect* fill = fillRect.get(); fill && fill->gameObject()->parent()) track = fill->gameObject()->parent();
  UiModule* m = UiModule::current();
  UiFrame f;
  vec2 local;
  if (!m || !m->frameOf(track, f) || !f.toLocal(screen, local)) return;
  const int axis = horizontal(direction) ? 0 : 1;
  const float span = f.max[axis] - f.min[axis];
  if (span == 0) return;
  // A track from -100 to 100 touched at 50 gives (50 + 100) / 200 = 0.75, or 0.25 when reversed.
  float t = std::clamp((local[axis] - f.min[axis]) / span, 0.0f, 1.0f);
  if (reversed(direction)) t = 1 - t;
  setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEvent& e) {
  Selectable::onPointerDown(e);
  if (interactable) setFromPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
  if (interactable) setFromPointer(e.position);
}

}  // namespace eng
