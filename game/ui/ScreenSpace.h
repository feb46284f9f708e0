#pragma once
// Where a world point shows on the player's camera, in the UI's screen units (top-left origin),
// so world labels can keep clear of on-screen ones.
#include "engine/core/Math.h"
#include "engine/ui/UiMath.h"

namespace eng {
class Transform;
}

struct ScreenPoint {
  eng::vec2 at{0, 0};
  float pixelsPerMetre = 0;  // at the point's depth
};

// False when there is no camera or UI, or the point is behind the camera.
bool ProjectToScreen(eng::vec3 world, ScreenPoint& out);

// The way `point` must move down the screen, in pixels, so a label of `halfSize` pixels round
// it clears `keepOut` (0 when they do not meet).
float PushBelow(const ScreenPoint& point, eng::vec2 halfSize, const eng::ScreenRect& keepOut, float margin);
