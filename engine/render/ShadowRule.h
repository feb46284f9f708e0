#pragma once
// What casts into the shadow map at a quality, and how big the map is. A far animal's shadow
// lies under it, mostly hidden by the animal itself: past a few dozen metres what shows of it
// is a few pixels at the map's soft edge, not worth its vertices in the light's pass. Big
// things keep theirs farther, by their size.
#include <algorithm>

#include "engine/platform/GraphicsOptions.h"

namespace eng {

struct ShadowRule {
  int mapSize;     // texels a side of the map; 0: no shadows at this quality
  float castUpTo;  // metres from the camera: farther, a part the size of an animal's casts nothing
  float perSize;   // ...and a bigger one as far as this many times its size
};

inline ShadowRule shadowRule(GraphicsQuality q) {
  switch (q) {
    case GraphicsQuality::low: return {0, 0, 0};
    case GraphicsQuality::medium: return {768, 20, 8};
    case GraphicsQuality::high: break;
  }
  return {1024, 30, 12};
}

// `size`: the part's box diagonal in metres, in the world.
inline bool castsShadow(const ShadowRule& r, float distance, float size) {
  return r.mapSize > 0 && distance < std::max(r.castUpTo, r.perSize * size);
}

}  // namespace eng
