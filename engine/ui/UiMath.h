#pragma once
// Plain layout math shared by the layout pass, hit tests and on-demand rect queries.
// Canvas space: units of the canvas, origin at its bottom-left, +Y up. Screen space: pixels,
// origin at the top-left, +Y down (what the pointer reports).
#include <array>

#include "engine/core/Math.h"

namespace eng {

class Transform;
class UiRect;

// A 2D affine map: p -> x * p.x + y * p.y + t.
struct Affine2 {
  vec2 x{1, 0}, y{0, 1}, t{0, 0};

  vec2 apply(vec2 p) const { return x * p.x + y * p.y + t; }
  vec2 applyLinear(vec2 p) const { return x * p.x + y * p.y; }
  Affine2 operator*(const Affine2& b) const { return {applyLinear(b.x), applyLinear(b.y), apply(b.t)}; }
  // False (and `out` untouched) when the map squashes the plane to a line or a point.
  bool inverse(Affine2& out) const;
};

// Axis-aligned rectangle in screen pixels, top-left origin.
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Where one element sits: its own rectangle (relative to its pivot) and the map from its
// local space to screen pixels.
struct UiFrame {
  Affine2 toScreen;
  vec2 min{0, 0}, max{0, 0};

  vec2 size() const { return max - min; }
  // Screen corners in the element's own order: bottom-left, top-left, top-right, bottom-right.
  std::array<vec2, 4> corners() const;
  ScreenRect bounds() const;
  // The point in the element's local space under a screen point; false for a degenerate frame.
  bool toLocal(vec2 screen, vec2& local) const;
  bool contains(vec2 screen) const;
};

// The root frame of a screen-space canvas of `screen` pixels drawn at `scale` pixels per unit.
UiFrame canvasFrame(vec2 screen, float scale);

// Anchors, pivot and size of an element; an object without a UiRect stretches over its parent.
struct RectAnchoring {
  vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0};
};
RectAnchoring anchoringOf(const UiRect* rect);

// The frame of a child from its parent's frame, its rect and its transform (local position
// x/y is the anchored position; rotation and scale apply about the pivot).
UiFrame childFrame(const UiFrame& parent, const RectAnchoring& rect, const Transform& t);

// Rotation that turns an object's +Z away from the camera, so a text or sprite drawn in its
// XY plane reads from the camera. Upright keeps only the heading (no tilt). Returns false when
// the object sits on the camera (or straight below it, upright): keep the old rotation then.
bool facingRotation(vec3 objectPosition, vec3 cameraPosition, bool upright, quat& out);

}  // namespace eng
