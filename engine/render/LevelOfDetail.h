#pragma once
// Which mesh a model part is drawn with: its low-detail one (Mesh::lowDetail) where what that
// leaves out or changes (Mesh::lostDetail) spans few enough pixels for the quality, never
// nearer than a floor, and beyond a last distance whatever it leaves out.
#include <algorithm>

#include "engine/platform/GraphicsOptions.h"

namespace eng {

struct DetailRule {
  float pixels;   // of the screen's height that what is lost may span
  float nearest;  // metres: nearer, every part keeps its full mesh
  float always;   // metres: from here every part takes its low-detail mesh
};

inline DetailRule detailRule(GraphicsQuality q) {
  switch (q) {
    case GraphicsQuality::low: return {6, 6, 25};
    case GraphicsQuality::medium: return {3, 10, 40};
    case GraphicsQuality::high: break;
  }
  return {2, 12, 60};
}

// `pixelAngle`: radians one pixel of the screen spans (the vertical field over the height).
inline bool takesLowDetail(const DetailRule& r, float distance, float lostDetail, float pixelAngle) {
  if (distance < r.nearest) return false;
  return distance >= r.always || distance * r.pixels * pixelAngle >= lostDetail;
}

// The angle of one pixel that a part's choice is measured in. A 3D view drawn smaller than the
// screen (`viewScale`, its height over the screen's, under 1) and stretched shows no more than its
// own pixels hold, so an unpainted low-detail mesh is measured in those from `kViewPixelsFrom`
// on. Nearer (the player's own animal stands about 8 m off) and for painted meshes the screen's
// pixels hold: a painted band seen end on (a zebra from behind) loses the dark rims of its
// rings, more than its lostDetail says.
inline constexpr float kViewPixelsFrom = 12;

inline float detailPixelAngle(float screenPixelAngle, float viewScale, float distance, bool painted) {
  if (painted || distance < kViewPixelsFrom || !(viewScale > 0)) return screenPixelAngle;
  return screenPixelAngle / std::min(viewScale, 1.0f);
}

}  // namespace eng
