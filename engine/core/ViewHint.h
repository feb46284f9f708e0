#pragma once
// Where the frame is seen from, for work that only matters on screen (writing the poses of
// animated models). The view module sets it from the first live camera as each frame ends,
// drawn or headless; without a camera nothing counts as out of view.
//
// The cone holds the camera's whole picture in any window shape up to 21:9, plus room for the
// camera to turn between frames (the hint is a frame old when it is used); near the eye,
// where shadows are drawn, a thing also counts as seen while its shadow could reach the view.
#include "engine/core/Math.h"

namespace eng {

struct ViewHint {
  bool valid = false;
  vec3 eye{0, 0, 0};
  vec3 forward{0, 0, 1};
  float cosHalf = -1, sinHalf = 0;

  // Sets the cone of a camera at `eye` looking along `forward` with a vertical field of
  // `fovDegrees`.
  void set(vec3 eye, vec3 forward, float fovDegrees);
  void clear() { valid = false; }
  // Whether a sphere might show on screen, or shade what does.
  bool mayShow(vec3 centre, float radius) const;
  // The same should the camera turn up to `turnRadians` more first (work that looks again
  // only now and then).
  bool mayShow(vec3 centre, float radius, float turnRadians) const;
};

// The engine's one hint (a frame's view is the same for every part of the engine).
ViewHint& viewHint();

}  // namespace eng
