#pragma once
// The anchored rectangle of an on-screen element, in canvas units (+Y up).
//
// Anchors (0..1 of the parent's rect) mark a reference area in the parent; the element's size
// is that area's size plus `sizeDelta`. The element's `pivot` (0..1 of its own rect) sits at
// the anchor point (the anchors blended by the pivot) plus the anchored position, which is the
// transform's local position x/y. The transform's rotation and scale turn and scale the rect
// about its pivot. So anchors together = fixed size; anchors apart = stretch with the parent.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiMath.h"

namespace eng {

enum class UiAxis { horizontal = 0, vertical = 1 };

class UiRect : public Component {
 public:
  vec2 anchorMin{0.5f, 0.5f};
  vec2 anchorMax{0.5f, 0.5f};
  vec2 pivot{0.5f, 0.5f};
  vec2 sizeDelta{100, 100};

  // The pivot's offset from the anchor point: the transform's local x and y.
  vec2 anchoredPosition() const;
  void setAnchoredPosition(vec2 p);
  // Edges relative to the anchor corners (the anchored rectangle seen from its anchors).
  vec2 offsetMin() const { return anchoredPosition() - sizeDelta * pivot; }
  vec2 offsetMax() const { return anchoredPosition() + sizeDelta * (vec2(1) - pivot); }
  void setOffsets(vec2 min, vec2 max);

  // Computed now from the canvas down; false (and a zero frame) when not under a canvas.
  bool frame(UiFrame& out) const;
  vec2 size() const;
  ScreenRect screenRect() const;
  bool containsScreenPoint(vec2 screen) const;
  // Gives the rect this size along one axis with the anchors as they are; the pivot stays put.
  void setSizeWithCurrentAnchors(UiAxis axis, float size);
};

namespace ui {
// Moves an on-screen element under another parent (last among its siblings) so that it
// keeps its place and size on screen: its anchored position and size are solved for the new
// parent; its local rotation and scale stay as they are.
void setParentKeepingScreenPlace(GameObject* go, GameObject* parent);
}  // namespace ui

}  // namespace eng
