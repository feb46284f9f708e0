/*
 * Converts between an element's anchored placement and its place on screen. Position lives in the
 * transform's local x and y, size in sizeDelta. The screen queries store nothing: they have the
 * current UiModule compute the frame afresh and fall back when there is none.
 */
#include "engine/ui/UiRect.h"

#include "engine/core/Describe.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UiModule.h"

namespace eng {

TIDEMAW_COMPONENT(UiRect) {
  d.field("anchorMin", &UiRect::anchorMin);
  d.field("anchorMax", &UiRect::anchorMax);
  d.field("pivot", &UiRect::pivot);
  d.field("sizeDelta", &UiRect::sizeDelta);
}

vec2 UiRect::anchoredPosition() const {
  const vec3 p = transform().localPosition();
  return {p.x, p.y};
}

void UiRect::setAnchoredPosition(vec2 p) {
  const vec3 old = transform().localPosition();
  transform().setLocalPosition({p.x, p.y, old.z});
}

// Min (10, 20), max (110, 60) and a centred pivot give size (100, 40) and position (60, 40).
void UiRect::setOffsets(vec2 min, vec2 max) {
  sizeDelta = max - min;
  setAnchoredPosition(min + sizeDelta * pivot);
}

bool UiRect::frame(UiFrame& out) const {
  UiModule* m = UiModule::current();
  out = UiFrame{};
  return m && m->frameOf(gameObject(), out);
}

vec2 UiRect::size() const {
  UiFrame f;
  return frame(f) ? f.size() : sizeDelta;
}

ScreenRect UiRect::screenRect() const {
  UiFrame f;
  return frame(f) ? f.bounds() : ScreenRect{};
}

bool UiRect::containsScreenPoint(vec2 screen) const {
  UiFrame f;
  return frame(f) && f.contains(screen);
}

// The anchors' span in the parent is taken off: a parent 800 wide, anchors 0.25 to 0.75 and size
// 300 give 300 - 400 = -100. Without a parent frame the span counts as 0.
void UiRect::setSizeWithCurrentAnchors(UiAxis axis, float size) {
  const int i = static_cast<int>(axis);
  UiFrame parent;
  float span = 0;
  UiModule* m = UiModule::current();
  if (m && gameObject()->parent() && m->frameOf(gameObject()->parent(), parent)) {
    span = (parent.max[i] - parent.min[i]) * (anchorMax[i] - anchorMin[i]);
  }
  sizeDelta[i] = size - span;
}

void ui::setParentKeepingScreenPlace(GameObject* go, GameObject* parent) {
  UiModule* m = UiModule::current();
  UiFrame before, after;
  // Must be read before setParent, which changes what the frame is computed from.
  const bool placed = m && m->frameOf(go, before);
  go->setParent(parent, false);
  Affine2 toParent;
  // The object stays under its new parent even when its place can't be solved.
  if (!placed || !parent || !m->frameOf(parent, after) || !after.toScreen.inverse(toParent)) return;
  // The pivot is the origin of the element's own space: find it in the new parent's space.
  const vec2 pivotAt = toParent.apply(before.toScreen.apply({0, 0}));
  UiRect* rect = go->getComponent<UiRect>();
  const RectAnchoring a = anchoringOf(rect);
  const vec2 span = after.max - after.min;
  const vec2 aMin = after.min + a.anchorMin * span, aMax = after.min + a.anchorMax * span;
  const vec2 anchored = pivotAt - (aMin + (aMax - aMin) * a.pivot);
  const vec3 old = go->transform().localPosition();
  go->transform().setLocalPosition({anchored.x, anchored.y, old.z});
  if (rect) rect->sizeDelta = before.size() - (aMax - aMin);
}

}  // namespace eng
