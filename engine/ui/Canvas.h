#pragma once
// A screen-space canvas: the root of on-screen elements. Its rect is the whole screen, in
// canvas units of `scaleFactor()` pixels each. Canvases draw in `sortOrder` (higher on top;
// equal orders in creation order); inside one, later siblings draw over earlier ones.
// A canvas below another one only switches its subtree: disabled, nothing under it draws or
// takes the pointer.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

enum class CanvasScaleMode {
  constantPixelSize = 0,  // one unit is `scaleFactor` pixels
  scaleWithScreenSize = 1,  // the reference resolution is stretched to the screen
};

class Canvas : public Component {
 public:
  int sortOrder = 0;
  CanvasScaleMode scaleMode = CanvasScaleMode::scaleWithScreenSize;
  vec2 referenceResolution{1280, 720};
  // 0: keep the width of the reference resolution, 1: its height, between: blended in log scale.
  float matchWidthOrHeight = 0.5f;
  float scaleFactor = 1;  // constant pixel size only
  // Never larger than keeps the whole reference resolution on screen: a layout made for a wide
  // screen shrinks on a phone held upright instead of its corners running into each other.
  bool fitInside = false;

  Canvas();
  // Pixels per canvas unit on a screen of this size.
  float scaleFor(vec2 screen) const;
  uint64_t creationOrder() const { return order_; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  uint64_t order_;
};

}  // namespace eng
